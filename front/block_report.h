// Showing blocks and comparing the file block with the device block.
#pragma once

#include "edid_block.h"
#include "run_options.h"

// "\nEDID read from device:\n" and the 128 entries, unless quiet.
void show_device_block(const RunOptions *options, const EdidBlock *device);

struct BlockComparison {
    bool mismatch;
    long first_mismatch;
};

// Compares every entry by whole value; -1 never equals FFh.
BlockComparison compare_blocks(const EdidBlock *device, const EdidBlock *file);

// Entries 0 to 7 are the EDID header 00 FF FF FF FF FF FF 00.
bool holds_edid_header(const EdidBlock *block);

// Prints the file block unless quiet and compares all 128 entries either way.
BlockComparison show_and_compare(const RunOptions *options, const EdidBlock *device,
                                 const EdidBlock *file);
