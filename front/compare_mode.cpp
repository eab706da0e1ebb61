/*
 * Shows the device's and the file's blocks and compares them, loading the file only if its count
 * is still 0; a failed load and a mismatch both return 1.
 */
#include <cstdio>

#include "block_report.h"
#include "file_block.h"
#include "modes.h"

int run_compare_mode(const RunOptions *options, const EdidBlocks *device, EdidBlocks *file)
{
    if (file->count == 0 && load_file_blocks(options, file) != 0)
        return 1;
    const BlockComparison comparison = show_and_compare(options, device, file);
    if (!comparison.mismatch) {
        std::printf("Device and file match - no error\n");
        return 0;
    }
    std::printf("Device - file mismatch ERROR at index %li\n", comparison.first_mismatch);
    return 1;
}
