#include "edid/decode.h"

#include <cstdio>

#include "edid/rules.h"
#include "edid/summary.h"

namespace {

void print_checksum(const EdidBlock *block)
{
    const unsigned wanted = edid_checksum_byte(block);
    if (edid_block_sum(block) == 0)
        std::printf("  checksum ok\n");
    else
        std::printf("  checksum bad: bytes 0 to 126 add up to %02Xh, byte 127 should be %02Xh\n",
                    (0x100u - wanted) & 0xFFu, wanted);
}

// "header ok", or the bytes of 0 to 7 that are not the header's.
void print_header(unsigned wrong)
{
    if (wrong == 0) {
        std::printf("  header ok\n");
        return;
    }
    // One bit set: one byte.
    std::printf("  header bad: %s", (wrong & (wrong - 1)) == 0 ? "byte" : "bytes");
    const char *separator = " ";
    for (int i = 0; i < 8; ++i) {
        if ((wrong >> i) & 1u) {
            std::printf("%s%d", separator, i);
            separator = ", ";
        }
    }
    std::printf(" wrong\n");
}

void print_made(const EdidSummary &s)
{
    if (s.week == 0)
        std::printf("  made in %u\n", s.year);
    else if (s.week == 0xFF)
        std::printf("  model year %u\n", s.year);
    else
        std::printf("  made in week %u of %u\n", s.week, s.year);
}

// A text that holds a byte no terminal shows as a character is damaged:
// the field is named with the byte, not shown.
void print_text(const char *label, bool present, const char *text, const int bad[2])
{
    if (!present)
        std::printf("  no %s\n", label);
    else if (bad[0] >= 0)
        std::printf("  %s: byte %d of %d is not printable (%02Xh)\n", label, bad[0],
                    edid_descriptor_text_length, static_cast<unsigned>(bad[1]));
    else
        std::printf("  %s \"%s\"\n", label, text);
}

void print_manufacturer(const EdidSummary &s)
{
    if (s.manufacturer_bad_letter < 0)
        std::printf("  manufacturer %s\n", s.manufacturer);
    else
        std::printf("  manufacturer: letter %d is code %u, not A to Z\n", s.manufacturer_bad_letter + 1,
                    s.manufacturer_bad_code);
}

// Pixel clocks in 10 kHz units, printed as MHz with two decimals.
void print_timing(const EdidTiming &t)
{
    if (!t.present) {
        std::printf("  no preferred timing\n");
        return;
    }
    std::printf("  preferred timing %ux%u%s at %u Hz, %lu.%02lu MHz\n", t.width, t.height,
                t.interlaced ? " interlaced" : "", t.refresh_hz,
                static_cast<unsigned long>(t.clock_10khz / 100u),
                static_cast<unsigned long>(t.clock_10khz % 100u));
}

void print_extension_kind(const EdidBlock *block)
{
    char kind[edid_extension_kind_size];
    edid_extension_kind_text(static_cast<std::uint8_t>(block->entries[0] & 0xFF),
                             static_cast<std::uint8_t>(block->entries[1] & 0xFF), kind, sizeof kind);
    std::printf("%s", kind);
}

// The extension blocks byte 126 announces, each one that takes part named
// by its tag.
void print_extensions(const EdidSummary &s, const EdidBlocks *blocks, bool believed)
{
    std::printf("  extension blocks %u", s.extension_count);
    if (!believed) {
        std::printf(" not believed: the block is damaged\n");
        return;
    }
    if (s.extension_count == 0) {
        std::printf("\n");
        return;
    }
    if (blocks->count < 2) {
        std::printf(" (not read)\n");
        return;
    }
    const char *separator = ": ";
    int k = 1;
    for (; k < blocks->count && k <= static_cast<int>(s.extension_count); ++k) {
        std::printf("%s", separator);
        print_extension_kind(&blocks->block[k]);
        separator = ", ";
    }
    const int left = static_cast<int>(s.extension_count) + 1 - k;
    if (left > 0)
        std::printf(" and %d more not read", left);
    std::printf("\n");
}

// 100 / (height + 99) in hundredths, rounded to the nearest, a tie to the
// even one (0.625 gives 0.62).
unsigned portrait_hundredths(unsigned height_byte)
{
    const unsigned divisor = height_byte + 99;
    unsigned hundredths = 10000 / divisor;
    const unsigned rest = 10000 % divisor;
    if (2 * rest > divisor || (2 * rest == divisor && hundredths % 2 == 1))
        ++hundredths;
    return hundredths;
}

// Bytes 21 and 22: the size in centimetres, or from EDID 1.4 on one of them
// alone the aspect ratio (landscape: byte 21 is (ratio x 100) - 99; portrait:
// byte 22 is (100 / ratio) - 99). Both 0 leave the size undefined.
void print_screen_size(const EdidSummary &s)
{
    if (s.width_cm != 0 && s.height_cm != 0) {
        std::printf("  screen size %u cm x %u cm\n", s.width_cm, s.height_cm);
        return;
    }
    const bool ratio = s.version == 1 && s.revision >= 4 && (s.width_cm != 0 || s.height_cm != 0);
    if (!ratio) {
        std::printf("  screen size not given\n");
        return;
    }
    const bool landscape = s.width_cm != 0;
    const unsigned hundredths = landscape ? s.width_cm + 99 : portrait_hundredths(s.height_cm);
    std::printf("  screen size not given, aspect ratio %u.%02u (%s)\n", hundredths / 100, hundredths % 100,
                landscape ? "landscape" : "portrait");
}

void print_base_decode(const EdidBlocks *blocks, bool device)
{
    std::uint8_t bytes[edid_block_length];
    edid_block_bytes(&blocks->block[0], bytes);
    const EdidSummary s = edid_summarise(bytes, edid_block_length);
    print_header(s.header_wrong);
    print_checksum(&blocks->block[0]);
    std::printf("  EDID version %u.%u\n", s.version, s.revision);
    print_manufacturer(s);
    std::printf("  product code %u\n", static_cast<unsigned>(s.product));
    std::printf("  serial number %lu\n", static_cast<unsigned long>(s.serial));
    print_made(s);
    print_text("monitor name", s.has_name, s.name, s.name_bad);
    print_text("serial text", s.has_serial_text, s.serial_text, s.serial_text_bad);
    print_screen_size(s);
    print_timing(s.timing);
    // A device's damaged base block counts for nothing (run/device_blocks.h).
    print_extensions(s, blocks, !device || (s.header_wrong == 0 && s.checksum_ok));
}

void print_extension_decode(const EdidBlock *block)
{
    std::printf("  ");
    print_extension_kind(block);
    std::printf("\n");
    print_checksum(block);
}

} // namespace

void edid_block_bytes(const EdidBlock *block, std::uint8_t (&bytes)[edid_block_length])
{
    for (int i = 0; i < edid_block_length; ++i)
        bytes[i] = static_cast<std::uint8_t>(block->entries[i] & 0xFF);
}

void print_block_verdict(const char *what, int index, const EdidBlock *block)
{
    // The checks that fail, in the order the decode shows them; an extension
    // block has its checksum only.
    bool failed[5] = {false, edid_block_sum(block) != 0};
    if (index == 0) {
        std::uint8_t bytes[edid_block_length];
        edid_block_bytes(block, bytes);
        const EdidSummary s = edid_summarise(bytes, edid_block_length);
        failed[0] = s.header_wrong != 0;
        failed[2] = s.manufacturer_bad_letter >= 0;
        failed[3] = s.name_bad[0] >= 0;
        failed[4] = s.serial_text_bad[0] >= 0;
    }
    static const char *const names[5] = {"header", "checksum", "manufacturer", "monitor name", "serial text"};
    std::printf("%s block %d: ", what, index);
    const char *separator = "damaged (";
    for (int i = 0; i < 5; ++i) {
        if (failed[i]) {
            std::printf("%s%s", separator, names[i]);
            separator = ", ";
        }
    }
    std::printf("%s\n", separator[0] == 'd' ? "good" : ")");
}

void print_blocks_decode(const char *what, const EdidBlocks *blocks, bool device)
{
    for (int k = 0; k < blocks->count; ++k) {
        print_block_verdict(what, k, &blocks->block[k]);
        if (k == 0)
            print_base_decode(blocks, device);
        else
            print_extension_decode(&blocks->block[k]);
    }
}
