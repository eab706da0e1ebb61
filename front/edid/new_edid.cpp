/*
 * Builds the starting base block in place. It begins from an empty EdidBlocks and writes only the
 * bytes that need a value, so the product code, serial number, week and descriptor 1 keep their
 * initial state. No checksum is computed here, so byte 127 has to be filled in after the last
 * change to the block.
 */
#include "edid/new_edid.h"

#include <cstdint>
#include <cstring>

#include "edid/summary.h"
#include "edid_commands.h"

const char new_edid_vendor[] = "ZZZ";
const char new_edid_name[] = "ddcedid";

namespace {

// Bytes 18 to 34: version 1.4; digital, 8 bits a colour, no interface
// named; no size; gamma 2.2 (120); sRGB as the default colour space and
// the first timing preferred; the sRGB chromaticities (red 0.640 0.330,
// green 0.300 0.600, blue 0.150 0.060, white 0.3127 0.3290) in 10 bits.
const std::uint8_t display_bytes[] = {0x01, 0x04, 0xA0, 0x00, 0x00, 0x78, 0x06, 0xEE, 0x91,
                                      0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};

void put(EdidBlocks *blocks, int offset, unsigned value)
{
    blocks->block[0].entries[offset] = static_cast<std::int32_t>(value & 0xFFu);
}

} // namespace

void make_new_edid(EdidBlocks *blocks)
{
    *blocks = EdidBlocks{};
    blocks->count = 1;
    for (int i = 0; i < edid_header_length; ++i)
        put(blocks, i, static_cast<unsigned>(edid_header[i]));
    // Three letters of five bits each, A being 1: "ZZZ" is 26, 26, 26, which gives 6B5Ah, stored
    // high byte first as 6Bh 5Ah.
    const unsigned id = (static_cast<unsigned>(new_edid_vendor[0] - 'A' + 1) << 10) |
                        (static_cast<unsigned>(new_edid_vendor[1] - 'A' + 1) << 5) |
                        static_cast<unsigned>(new_edid_vendor[2] - 'A' + 1);
    put(blocks, 8, id >> 8);
    put(blocks, 9, id);
    // The year is stored as its distance from 1990, so 2026 becomes 36.
    put(blocks, 17, new_edid_year - 1990);
    for (int i = 0; i < static_cast<int>(sizeof display_bytes); ++i)
        put(blocks, 18 + i, display_bytes[i]);
    // Standard timings 1 to 8 unused.
    for (int i = 38; i < 54; ++i)
        put(blocks, i, 0x01);
    const int name = edid_first_descriptor + edid_descriptor_length;
    put(blocks, name + 3, edid_name_tag);
    const int length = static_cast<int>(std::strlen(new_edid_name));
    // The text ends with 0Ah and is padded with blanks to the full width of the field.
    for (int i = 0; i < edid_descriptor_text_length; ++i)
        put(blocks, name + edid_descriptor_text_offset + i,
            i < length ? static_cast<unsigned char>(new_edid_name[i]) : (i == length ? 0x0Au : 0x20u));
    for (int k = 2; k < edid_descriptor_count; ++k)
        put(blocks, edid_first_descriptor + k * edid_descriptor_length + 3, edid_unused_descriptor_tag);
}
