// One EDID base block as the program holds it.
#pragma once

#include <cstdint>

constexpr int edid_block_length = 128;

// Entry i stands for EEPROM offset i and holds 0 to 255, whether read from a
// device or loaded from a file (a file's word that is no byte refuses the
// file). The entries are signed 32-bit and compared by whole value; writing
// and printing use the low 8 bits.
struct EdidBlock {
    std::int32_t entries[edid_block_length];
};
