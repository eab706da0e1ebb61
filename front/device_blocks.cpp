#include "device_blocks.h"

#include <cstdio>

#include "edid_commands.h"
#include "edid_rules.h"

namespace {

// The blocks the device's byte 126 announces, or -1 after a message when
// this build cannot hold them.
int device_announced_count(const EdidBlocks *device)
{
    return edid_announced_count(static_cast<std::int32_t>(edid_extension_count(device)), "the device", "");
}

// How many of the device's blocks take part: the file's count in the
// compare and update modes, else (with -e) the device's byte 126. Returns 0,
// or 1 after a message.
int count_device_blocks(const RunOptions *options, const EdidBlocks *file, EdidBlocks *device)
{
    device->count = 1;
    if (!options->extension)
        return 0;
    if (file->count != 0) {
        device->count = file->count;
        return 0;
    }
    const int announced = device_announced_count(device);
    device->count = announced < 0 ? 1 : announced;
    return announced < 0 ? 1 : 0;
}

// How many blocks the run reads: those that take part and, for a backup,
// every one the device announces. Returns -1 after a message.
int blocks_to_read(const RunOptions *options, const EdidBlocks *device)
{
    if (options->save_name == nullptr)
        return device->count;
    const int backup = device_backup_blocks(device);
    if (backup < 0)
        return -1;
    return backup > device->count ? backup : device->count;
}

// `needed` blocks were to be read: the device's announced ones, or with -e
// the file's when it announces more.
void print_no_segment_pointer(const EdidBlocks *device, int needed)
{
    const int announced = edid_announced_blocks(device);
    if (announced >= needed)
        std::printf("the display announces %d blocks but has no E-DDC segment pointer\n",
                    announced);
    else
        std::printf("the file announces %d blocks but the display has no E-DDC segment pointer\n",
                    needed);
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
    const int count = blocks_to_read(options, device);
    if (count < 0)
        return 1;
    for (int k = 1; k < count; ++k) {
        const int status = edid_read_block(&device->block[k], k);
        if (status == edid_no_segment_pointer) {
            print_no_segment_pointer(device, count);
            return 1;
        }
        if (status != 0) {
            print_read_failure();
            return 1;
        }
    }
    return 0;
}

bool device_base_damaged(const EdidBlocks *device)
{
    const EdidBlock *base = &device->block[0];
    return !edid_holds_header(base) || edid_block_sum(base) != 0;
}

int device_backup_blocks(const EdidBlocks *device)
{
    if (device_base_damaged(device))
        return edid_writable_blocks;
    return device_announced_count(device);
}

int read_device_blocks_again(const EdidBlocks *device, int count)
{
    for (int k = 0; k < count; ++k) {
        EdidBlock again{};
        if (edid_read_block(&again, k) != 0) {
            print_read_failure();
            return 1;
        }
        for (int i = 0; i < edid_block_length; ++i) {
            if (again.entries[i] != device->block[k].entries[i]) {
                std::printf("the display gave different bytes in two reads of block %d: no backup "
                            "kept\n", k);
                return 1;
            }
        }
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
