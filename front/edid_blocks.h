// A device's or a file's EDID as a run uses it: the base block and, with -e,
// the extension block that follows it at offset 80h.
#pragma once

#include "edid_block.h"

constexpr int edid_max_blocks = 2;

// Byte 126 of the base block counts the extension blocks that follow it.
constexpr int edid_extension_count_index = 126;

struct EdidBlocks {
    EdidBlock block[edid_max_blocks]; // base, extension
    // The blocks that take part: 1, or 2 with -e when byte 126 of the EDID
    // that decides is 1. A file's blocks are 0 until the file is loaded.
    int count;
};

// The number of entries in the blocks that take part.
inline int edid_entry_count(const EdidBlocks *blocks)
{
    return blocks->count * edid_block_length;
}

// Entry i of the blocks taken as one run of offsets (i below 256).
inline std::int32_t edid_entry(const EdidBlocks *blocks, int i)
{
    return blocks->block[i / edid_block_length].entries[i % edid_block_length];
}
