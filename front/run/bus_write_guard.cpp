/*
 * Decides from the block already read whether a run over --bus may write, so it must be asked
 * before the first byte goes out.
 */
#include "run/bus_write_guard.h"

#include <cstdio>

namespace {

// The header's FFh bytes at offsets 1 to 6 that the block holds.
int header_ff_bytes(const EdidBlock *block)
{
    int count = 0;
    for (int i = 1; i <= 6; ++i)
        count += block->entries[i] == 0xFF ? 1 : 0;
    return count;
}

bool erased(const EdidBlock *block)
{
    // Whole entries are compared, not their low bytes, so an entry of -1 does not count as erased.
    for (const std::int32_t entry : block->entries)
        if (entry != 0xFF)
            return false;
    return true;
}

} // namespace

bool looks_like_display_edid(const EdidBlock *block)
{
    // A block starting 00 FF FF FF FF 12 34 counts 4 and passes; with one FFh fewer it passes only
    // if all its entries are FFh.
    return header_ff_bytes(block) >= bus_write_header_bytes || erased(block);
}

int check_bus_write(const RunOptions *options, const EdidBlock *device)
{
    if (options->bus < 0 || looks_like_display_edid(device))
        return 0;
    std::printf("--bus %ld: the block at 50h is no display's EDID (%d of the header's 6 FFh bytes): "
                "nothing written\n",
                static_cast<long>(options->bus), header_ff_bytes(device));
    return 1;
}
