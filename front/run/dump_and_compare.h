// Showing blocks and comparing the file's blocks with the device's.
#pragma once

#include "command/run_options.h"
#include "edid/whole_edid.h"

// Room for the text body of the blocks and its end: "%02X " per entry and a
// line feed after each block.
constexpr int edid_text_capacity = edid_max_blocks * (3 * edid_block_length + 1) + 1;

// Writes the blocks as the dump shows them and as EDID text files hold them;
// returns the length of the text.
int edid_text_body(const EdidBlocks *blocks, char (&text)[edid_text_capacity]);

// "\nEDID read from device:\n" and one line of 128 entries per block, unless
// quiet.
void show_device_blocks(const RunOptions *options, const EdidBlocks *device);

struct BlockComparison {
    bool mismatch;
    long first_mismatch; // an offset: 128 to 255 lie in the extension block
};

// Compares every entry of the file's blocks with the device's by whole
// value; -1 never equals FFh.
BlockComparison compare_blocks(const EdidBlocks *device, const EdidBlocks *file);

// Prints the file's blocks unless quiet (with -d their decode, quiet or
// not) and compares all their entries either way.
BlockComparison show_and_compare(const RunOptions *options, const EdidBlocks *device, const EdidBlocks *file);
