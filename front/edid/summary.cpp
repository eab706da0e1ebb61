#include "edid/summary.h"

#include <cstdio>

#include "edid/rules.h"
#include "edid_commands.h"

namespace {

constexpr std::size_t block_length = 128;

char id_letter(unsigned code)
{
    if (code == 0 || code > 26)
        return '?';
    return static_cast<char>('A' + code - 1);
}

// The text of the first descriptor with the tag, up to the line feed,
// trailing blanks dropped, and any byte a terminal would not show as one
// character replaced by '?'; false when there is no such descriptor. The
// first such byte's index and value go to bad[0] and bad[1] (-1 when none).
bool tagged_text(const std::uint8_t *bytes, std::uint8_t tag, char text[edid_descriptor_text_length + 1],
                 int bad[2])
{
    bad[0] = -1;
    const int index = edid_find_descriptor(bytes, tag);
    if (index < 0)
        return false;
    const std::uint8_t *c = bytes + edid_first_descriptor + index * edid_descriptor_length +
                            edid_descriptor_text_offset;
    int length = 0;
    for (; length < edid_descriptor_text_length && c[length] != 0x0A; ++length) {
        const bool printable = c[length] >= 0x20 && c[length] <= 0x7E;
        if (!printable && bad[0] < 0) {
            bad[0] = length;
            bad[1] = c[length];
        }
        text[length] = printable ? static_cast<char>(c[length]) : '?';
    }
    while (length > 0 && text[length - 1] == ' ')
        --length;
    text[length] = '\0';
    return true;
}

// The first letter of bytes 8 and 9 whose code is no letter, or -1.
int bad_manufacturer_letter(const std::uint8_t *bytes, unsigned *code)
{
    const unsigned id = (static_cast<unsigned>(bytes[8]) << 8) | bytes[9];
    for (int i = 0; i < 3; ++i) {
        *code = (id >> (10 - 5 * i)) & 0x1Fu;
        if (*code == 0 || *code > 26)
            return i;
    }
    *code = 0;
    return -1;
}

// The checksum rule of edid/rules.h, on the bytes.
bool sums_to_zero(const std::uint8_t *bytes)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < block_length; ++i)
        sum += bytes[i];
    return (sum & 0xFFu) == 0;
}

unsigned header_mismatches(const std::uint8_t *bytes)
{
    unsigned wrong = 0;
    for (int i = 0; i < edid_header_length; ++i) {
        if (bytes[i] != static_cast<std::uint8_t>(edid_header[i]))
            wrong |= 1u << i;
    }
    return wrong;
}

// Active pixels and lines with their blanking: 8 low bits in one byte, 4
// high bits in a nibble of a shared byte.
unsigned twelve_bits(std::uint8_t low, std::uint8_t shared, bool high_nibble)
{
    const unsigned nibble = high_nibble ? shared >> 4 : shared & 0x0Fu;
    return low | (nibble << 8);
}

EdidTiming first_timing(const std::uint8_t *bytes)
{
    const std::uint8_t *d = bytes + edid_first_descriptor;
    EdidTiming timing{false, 0, 0, 0, 0, false};
    timing.clock_10khz = static_cast<std::uint32_t>(d[0] | (d[1] << 8));
    if (timing.clock_10khz == 0)
        return timing;
    timing.present = true;
    timing.width = twelve_bits(d[2], d[4], true);
    timing.height = twelve_bits(d[5], d[7], true);
    const std::uint32_t h_total = timing.width + twelve_bits(d[3], d[4], false);
    const std::uint32_t v_total = timing.height + twelve_bits(d[6], d[7], false);
    timing.interlaced = (d[17] & 0x80u) != 0;
    // An interlaced timing gives the lines of one field, and a field lasts
    // half a line longer: the rate is the field rate, the height the frame's.
    const std::uint32_t half_lines = timing.interlaced ? 2 * v_total + 1 : 2 * v_total;
    const std::uint32_t halves = h_total * half_lines;
    if (timing.interlaced)
        timing.height *= 2;
    // The clock in hertz counts half lines twice: 2 * 10000 * clock / halves.
    if (halves != 0)
        timing.refresh_hz = static_cast<unsigned>((timing.clock_10khz * 20000u + halves / 2) / halves);
    return timing;
}

} // namespace

bool edid_is_display_descriptor(const std::uint8_t *d, std::uint8_t tag)
{
    return d[0] == 0 && d[1] == 0 && d[3] == tag;
}

int edid_find_descriptor(const std::uint8_t *bytes, std::uint8_t tag)
{
    for (int i = 0; i < edid_descriptor_count; ++i) {
        if (edid_is_display_descriptor(bytes + edid_first_descriptor + i * edid_descriptor_length, tag))
            return i;
    }
    return -1;
}

void edid_manufacturer_id(std::uint8_t high, std::uint8_t low, char letters[4])
{
    const unsigned id = (static_cast<unsigned>(high) << 8) | low;
    letters[0] = id_letter((id >> 10) & 0x1Fu);
    letters[1] = id_letter((id >> 5) & 0x1Fu);
    letters[2] = id_letter(id & 0x1Fu);
    letters[3] = '\0';
}

EdidSummary edid_summarise(const std::uint8_t *bytes, std::size_t length)
{
    EdidSummary summary{};
    summary.manufacturer[0] = summary.manufacturer[1] = summary.manufacturer[2] = '?';
    summary.manufacturer_bad_letter = summary.name_bad[0] = summary.serial_text_bad[0] = -1;
    if (length < block_length)
        return summary;
    summary.complete = true;
    edid_manufacturer_id(bytes[8], bytes[9], summary.manufacturer);
    summary.product = static_cast<std::uint16_t>(bytes[10] | (bytes[11] << 8));
    summary.serial = static_cast<std::uint32_t>(bytes[12]) | (static_cast<std::uint32_t>(bytes[13]) << 8) |
                     (static_cast<std::uint32_t>(bytes[14]) << 16) |
                     (static_cast<std::uint32_t>(bytes[15]) << 24);
    summary.manufacturer_bad_letter = bad_manufacturer_letter(bytes, &summary.manufacturer_bad_code);
    summary.has_name = tagged_text(bytes, edid_name_tag, summary.name, summary.name_bad);
    summary.has_serial_text = tagged_text(bytes, edid_serial_text_tag, summary.serial_text,
                                          summary.serial_text_bad);
    summary.checksum_ok = sums_to_zero(bytes);
    summary.header_wrong = header_mismatches(bytes);
    summary.week = bytes[16];
    summary.year = 1990u + bytes[17];
    summary.version = bytes[18];
    summary.revision = bytes[19];
    summary.width_cm = bytes[21];
    summary.height_cm = bytes[22];
    summary.timing = first_timing(bytes);
    summary.extension_count = bytes[126];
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
    std::snprintf(text, size, "%s model %u serial %lu %s%s%s %s", s.manufacturer,
                  static_cast<unsigned>(s.product), static_cast<unsigned long>(s.serial),
                  s.has_name ? "name \"" : "no name", s.name, s.has_name ? "\"" : "",
                  s.checksum_ok ? "checksum ok" : "checksum bad");
}

void edid_extension_kind_text(std::uint8_t tag, std::uint8_t revision, char *text, std::size_t size)
{
    switch (tag) {
    case 0x02: std::snprintf(text, size, "CTA-861 revision %u", revision); break;
    case 0x10: std::snprintf(text, size, "video timing block"); break;
    case 0x70: std::snprintf(text, size, "DisplayID"); break;
    case 0xF0: std::snprintf(text, size, "block map"); break;
    case 0xFF: std::snprintf(text, size, "manufacturer's block"); break;
    default: std::snprintf(text, size, "tag %02Xh", tag); break;
    }
}
