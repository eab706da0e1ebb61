/*
 * Boils the first 128 bytes of an EDID down to a few identifying values, and those to one line of
 * text. edid_summary_text answers empty and short input itself and hands the rest to
 * edid_summarise, which reads fields at fixed offsets, looks through the descriptors for a name
 * and checks the sum. No state is kept between calls, and bytes past the base block are not read.
 */
#include "edid_summary.h"

#include <cstdio>

#include "edid_rules.h"

namespace {

constexpr std::size_t block_length = 128;
constexpr std::size_t first_descriptor = 54;
constexpr std::size_t descriptor_length = 18;
constexpr int descriptor_count = 4;
constexpr std::uint8_t monitor_name_tag = 0xFC;
constexpr std::size_t descriptor_text_offset = 5;
constexpr std::size_t descriptor_text_length = 13;

char id_letter(unsigned code)
{
    if (code == 0 || code > 26)
        return '?';
    return static_cast<char>('A' + code - 1);
}

// A display descriptor starts with a zero pixel clock (bytes 0 and 1), where
// a detailed timing descriptor has a nonzero one; byte 3 is its tag.
bool is_display_descriptor(const std::uint8_t *d, std::uint8_t tag)
{
    return d[0] == 0 && d[1] == 0 && d[3] == tag;
}

// The descriptor text: up to the line feed, trailing blanks dropped, and any
// byte a terminal would not show as one character replaced by '?'.
void descriptor_text(const std::uint8_t *d, char text[descriptor_text_length + 1])
{
    std::size_t length = 0;
    for (std::size_t i = 0; i < descriptor_text_length; ++i) {
        const std::uint8_t c = d[descriptor_text_offset + i];
        if (c == 0x0A)
            break;
        // At most 13 characters are stored, so the end mark always fits in the 14 of text.
        text[length++] = (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : '?';
    }
    while (length > 0 && text[length - 1] == ' ')
        --length;
    text[length] = '\0';
}

bool sums_to_zero(const std::uint8_t *bytes)
{
    // edid_block_sum takes an EdidBlock, whose entries are wider than a byte, so the bytes are
    // copied one by one.
    EdidBlock block;
    for (std::size_t i = 0; i < block_length; ++i)
        block.entries[i] = bytes[i];
    return edid_block_sum(&block) == 0;
}

} // namespace

void edid_manufacturer_id(std::uint8_t high, std::uint8_t low, char letters[4])
{
    // 6Ah, 38h make 6A38h, which splits into 26, 17 and 24: "ZQX". The masks drop the top bit.
    const unsigned id = (static_cast<unsigned>(high) << 8) | low;
    letters[0] = id_letter((id >> 10) & 0x1Fu);
    letters[1] = id_letter((id >> 5) & 0x1Fu);
    letters[2] = id_letter(id & 0x1Fu);
    letters[3] = '\0';
}

EdidSummary edid_summarise(const std::uint8_t *bytes, std::size_t length)
{
    EdidSummary summary{false, "???", 0, 0, false, "", false};
    if (length < block_length)
        return summary;
    summary.complete = true;
    edid_manufacturer_id(bytes[8], bytes[9], summary.manufacturer);
    summary.product = static_cast<std::uint16_t>(bytes[10] | (bytes[11] << 8));
    // Each byte is widened before its shift: as a plain int, 80h or more shifted by 24 would not
    // fit.
    summary.serial = static_cast<std::uint32_t>(bytes[12]) | (static_cast<std::uint32_t>(bytes[13]) << 8) |
                     (static_cast<std::uint32_t>(bytes[14]) << 16) |
                     (static_cast<std::uint32_t>(bytes[15]) << 24);
    // The first name found wins. The descriptors start at 54, 72, 90 and 108, so the last ends at
    // byte 125, inside the block.
    for (int i = 0; i < descriptor_count && !summary.has_name; ++i) {
        const std::uint8_t *d = bytes + first_descriptor + static_cast<std::size_t>(i) * descriptor_length;
        if (is_display_descriptor(d, monitor_name_tag)) {
            summary.has_name = true;
            descriptor_text(d, summary.name);
        }
    }
    summary.checksum_ok = sums_to_zero(bytes);
    return summary;
}

void edid_summary_text(const std::uint8_t *bytes, std::size_t length, char *text, std::size_t size)
{
    if (length == 0) {
        std::snprintf(text, size, "no EDID");
        return;
    }
    if (length < block_length) {
        std::snprintf(text, size, "short EDID of %lu bytes", static_cast<unsigned long>(length));
        return;
    }
    const EdidSummary s = edid_summarise(bytes, length);
    // Without a descriptor s.name is empty, so the three name pieces print just "no name".
    std::snprintf(text, size, "%s model %u serial %lu %s%s%s %s", s.manufacturer,
                  static_cast<unsigned>(s.product), static_cast<unsigned long>(s.serial),
                  s.has_name ? "name \"" : "no name", s.name, s.has_name ? "\"" : "",
                  s.checksum_ok ? "checksum ok" : "checksum bad");
}
