// A device's or a file's EDID as a run uses it: the base block and the
// extension blocks that follow it, as many as its byte 126 announces.
#pragma once

#include "edid_block.h"

// A base block and up to 255 extension blocks. A build with less memory (the
// DOS program, in one 64 KB segment) holds fewer and refuses an EDID of more.
#ifndef DDCEDID_MAX_BLOCKS
#define DDCEDID_MAX_BLOCKS 256
#endif
constexpr int edid_max_blocks = DDCEDID_MAX_BLOCKS;
static_assert(edid_max_blocks >= 2 && edid_max_blocks <= 256, "a base block and 1 to 255 extensions");

// The blocks within the EEPROM's first 256 bytes: the only ones ever written.
constexpr int edid_writable_blocks = 2;

// Byte 126 of the base block counts the extension blocks that follow it.
constexpr int edid_extension_count_index = 126;

struct EdidBlocks {
    // The counts come first, on the memory page of the base block: a run
    // that reads one block touches one page of the whole.
    // The blocks that take part in the dump and the mode: 1, or with -e as
    // many as byte 126 of the EDID that decides announces. A file's blocks
    // are 0 until the file is loaded. A backup reads the device's others
    // too, beyond count.
    int count;
    // The device's: 1 + the first block whose priming read gave another
    // byte than the block's first (a part that gives a byte otherwise from
    // one read to the next), or 0 when every block read agreed.
    int unsteady;
    EdidBlock block[edid_max_blocks]; // base, extensions
};

// The number of entries in the blocks that take part.
inline int edid_entry_count(const EdidBlocks *blocks)
{
    return blocks->count * edid_block_length;
}

// Entry i of the blocks taken as one run of offsets.
inline std::int32_t edid_entry(const EdidBlocks *blocks, int i)
{
    return blocks->block[i / edid_block_length].entries[i % edid_block_length];
}

// The extension blocks the base block's byte 126 announces.
inline unsigned edid_extension_count(const EdidBlocks *blocks)
{
    return static_cast<unsigned>(blocks->block[0].entries[edid_extension_count_index]) & 0xFFu;
}
