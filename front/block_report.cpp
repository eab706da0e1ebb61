/*
 * Prints blocks as rows of two-digit hex and finds the first entry where file and device disagree.
 * Printing depends on the quiet option; the comparison goes back as a BlockComparison.
 */
#include "block_report.h"

#include <cstdio>

#include "edid_commands.h"

namespace {

void print_entries(const EdidBlocks *blocks)
{
    for (int k = 0; k < blocks->count; ++k) {
        // The mask holds a negative entry to two digits: -1 prints as FF, not FFFFFFFF.
        for (int i = 0; i < edid_block_length; ++i)
            std::printf("%02X ", static_cast<unsigned>(blocks->block[k].entries[i]) & 0xFFu);
        std::printf("\n");
    }
}

} // namespace

void show_device_blocks(const RunOptions *options, const EdidBlocks *device)
{
    if (options->quiet)
        return;
    std::printf("\nEDID read from device:\n");
    print_entries(device);
}

BlockComparison compare_blocks(const EdidBlocks *device, const EdidBlocks *file)
{
    // An offset of 0 also stands for no difference, so mismatch must be read first.
    BlockComparison result{false, 0};
    for (int i = 0; i < edid_entry_count(file); ++i) {
        // Later differences leave the offset alone: with entries 5 and 9 differing, it stays 5.
        if (edid_entry(file, i) != edid_entry(device, i) && !result.mismatch) {
            result.mismatch = true;
            result.first_mismatch = i;
        }
    }
    return result;
}

bool holds_edid_header(const EdidBlock *block)
{
    for (int i = 0; i < edid_header_length; ++i) {
        if (block->entries[i] != edid_header[i])
            return false;
    }
    return true;
}

BlockComparison show_and_compare(const RunOptions *options, const EdidBlocks *device,
                                 const EdidBlocks *file)
{
    if (!options->quiet) {
        std::printf("\nEDID read from file:\n");
        print_entries(file);
    }
    return compare_blocks(device, file);
}
