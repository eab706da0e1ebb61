// Showing blocks and comparing the file's blocks with the device's.
#pragma once

#include "edid_blocks.h"
#include "run_options.h"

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

// Entries 0 to 7 are the EDID header 00 FF FF FF FF FF FF 00.
bool holds_edid_header(const EdidBlock *block);

// Prints the file's blocks unless quiet and compares all their entries
// either way.
BlockComparison show_and_compare(const RunOptions *options, const EdidBlocks *device,
                                 const EdidBlocks *file);
