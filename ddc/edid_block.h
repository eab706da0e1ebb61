// One EDID base block as the program holds it.
#pragma once

#include <cstdint>

constexpr int edid_block_length = 128;

// Entry i stands for EEPROM offset i. Blocks read from a device hold 0 to 255;
// blocks loaded from a text file hold whatever each token converts to, so the
// entries are signed 32-bit and are compared by whole value. Writing and
// printing use the low 8 bits.
struct EdidBlock {
    std::int32_t entries[edid_block_length];
};
