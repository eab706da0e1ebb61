/*
 * Holds the header, checksum and block count rules as small functions over a block's entries. The
 * checksum functions share one sum, and the count check prints its own error, so callers need only
 * test for -1.
 */
#include "edid/rules.h"

#include <cstdio>
#include <cstring>

#include "edid_commands.h"

bool edid_holds_header(const EdidBlock *block)
{
    // Whole entries are compared, not just their low 8 bits as in the sum.
    return std::memcmp(block->entries, edid_header, sizeof edid_header) == 0;
}

unsigned edid_block_sum(const EdidBlock *block)
{
    unsigned sum = 0;
    for (int i = 0; i < edid_block_length; ++i)
        sum += static_cast<unsigned>(block->entries[i]) & 0xFFu;
    return sum & 0xFFu;
}

unsigned edid_checksum_byte(const EdidBlock *block)
{
    const unsigned last = static_cast<unsigned>(block->entries[edid_block_length - 1]) & 0xFFu;
    const unsigned before_last = (edid_block_sum(block) - last) & 0xFFu;
    // The final mask turns 100h into 0 when the other bytes already sum to 0; a sum of 10h gives
    // F0h.
    return (0x100u - before_last) & 0xFFu;
}

int edid_announced_count(std::int32_t byte_126, const char *what, const char *name)
{
    const int announced = 1 + static_cast<int>(byte_126 & 0xFF);
    if (announced <= edid_max_blocks)
        return announced;
    std::printf("Error reading %s%s - byte 126 is %02Xh: %d blocks, and this program holds at "
                "most %d\n",
                what, name, static_cast<unsigned>(byte_126) & 0xFFu, announced, edid_max_blocks);
    return -1;
}
