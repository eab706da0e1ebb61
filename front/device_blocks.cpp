#include "device_blocks.h"

#include <cstdio>

#include "edid_rules.h"
#include "edid_commands.h"

namespace {

// How many of the device's blocks take part: the file's count in the
// compare and update modes, else (with -e) the device's byte 126, which may
// not be more than 1. Returns 0, or 1 after a message.
int count_device_blocks(const RunOptions *options, const EdidBlocks *file, EdidBlocks *device)
{
    device->count = 1;
    if (!options->extension)
        return 0;
    if (file->count != 0) {
        device->count = file->count;
        return 0;
    }
    return edid_count_announced_blocks(device->block[0].entries[edid_extension_count_index], "the device", "",
                                  device);
}

} // namespace

int read_device_blocks(const RunOptions *options, const EdidBlocks *file, EdidBlocks *device)
{
    if (edid_read_command(&device->block[0]) != 0) {
        print_read_failure();
        return 1;
    }
    if (count_device_blocks(options, file, device) != 0)
        return 1;
    if (device->count > 1 && edid_read_block_at(&device->block[1], edid_extension_offset) != 0) {
        print_read_failure();
        return 1;
    }
    return 0;
}

void print_read_failure()
{
    std::printf("failure while performing read edid command, check device attached\n");
}

bool device_part_wraps(const EdidBlocks *device)
{
    if (device->count < 2)
        return false;
    for (int i = 0; i < edid_block_length; ++i) {
        if (device->block[1].entries[i] != device->block[0].entries[i])
            return false;
    }
    return true;
}
