#include "block_report.h"

#include <cstdio>

#include "edid_commands.h"

namespace {

void print_entries(const EdidBlock *block)
{
    for (int i = 0; i < edid_block_length; ++i)
        std::printf("%02X ", static_cast<unsigned>(block->entries[i]) & 0xFFu);
    std::printf("\n");
}

} // namespace

void show_device_block(const RunOptions *options, const EdidBlock *device)
{
    if (options->quiet)
        return;
    std::printf("\nEDID read from device:\n");
    print_entries(device);
}

BlockComparison compare_blocks(const EdidBlock *device, const EdidBlock *file)
{
    BlockComparison result{false, 0};
    for (int i = 0; i < edid_block_length; ++i) {
        if (file->entries[i] != device->entries[i] && !result.mismatch) {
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

BlockComparison show_and_compare(const RunOptions *options, const EdidBlock *device,
                                 const EdidBlock *file)
{
    if (!options->quiet) {
        std::printf("\nEDID read from file:\n");
        print_entries(file);
    }
    return compare_blocks(device, file);
}
