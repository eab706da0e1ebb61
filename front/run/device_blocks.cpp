#include "run/device_blocks.h"

#include <cstdio>
#include <cstring>

#include "edid/rules.h"
#include "edid_commands.h"

namespace {

// Reads block k of the device, noting the first whose priming byte was
// another than its first.
int read_block(EdidBlocks *device, int k)
{
    std::int32_t priming = 0;
    const int status = edid_read_block(&device->block[k], k, &priming);
    if (status == 0 && device->unsteady == 0 && priming != device->block[k].entries[0])
        device->unsteady = k + 1;
    return status;
}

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
    if (device_base_damaged(device)) {
        device->count = edid_writable_blocks;
        // A backup says the same of its own blocks.
        if (options->save_name == nullptr) {
            print_count_not_believed(device);
            std::printf("-e takes the EEPROM's first 256 bytes\n");
        }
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

// `needed` blocks were to be read: with -e the file's when it decides, else
// (a backup needs more) the ones the device announces.
void print_no_segment_pointer(const EdidBlocks *file, int needed)
{
    const bool display = needed > file->count;
    std::printf("the %s announces %d blocks but %s no E-DDC segment pointer\n", display ? "display" : "file",
                needed, display ? "has" : "the display has");
}

} // namespace

int read_device_blocks(const RunOptions *options, const EdidBlocks *file, EdidBlocks *device)
{
    if (read_block(device, 0) != 0) {
        print_read_failure();
        return 1;
    }
    if (count_device_blocks(options, file, device) != 0)
        return 1;
    const int count = blocks_to_read(options, device);
    if (count < 0)
        return 1;
    for (int k = 1; k < count; ++k) {
        const int status = read_block(device, k);
        // A part without the segment, or a pointer that answered for block
        // 2 and no longer does.
        if (status == edid_no_segment || (status == edid_no_segment_pointer && k > edid_writable_blocks)) {
            std::printf("the display has no block %d (segment %d does not answer)\n", k, k / 2);
            return 1;
        }
        if (status == edid_no_segment_pointer) {
            print_no_segment_pointer(file, count);
            return 1;
        }
        if (status != 0) {
            print_read_failure();
            return 1;
        }
    }
    return 0;
}

void print_count_not_believed(const EdidBlocks *device)
{
    std::printf("note: the display's base block is damaged, so its byte 126 (%02Xh) is not believed: ",
                edid_extension_count(device));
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

int device_unsteady_block(const EdidBlocks *device, int count)
{
    return device->unsteady > 0 && device->unsteady <= count ? device->unsteady - 1 : -1;
}

int read_device_blocks_again(const EdidBlocks *device, int count)
{
    int unsteady = device_unsteady_block(device, count);
    for (int k = 0; k < count && unsteady < 0; ++k) {
        EdidBlock again;
        std::int32_t priming = 0;
        if (edid_read_block(&again, k, &priming) != 0) {
            print_read_failure();
            return 1;
        }
        if (priming != again.entries[0] || std::memcmp(&again, &device->block[k], sizeof again) != 0)
            unsteady = k;
    }
    if (unsteady < 0)
        return 0;
    print_unsteady_block(unsteady, "no backup kept");
    return 1;
}

void print_unsteady_block(int index, const char *outcome)
{
    std::printf("the display gave different bytes in two reads of block %d: %s\n", index, outcome);
}

void print_read_failure()
{
    std::printf("failure while performing read edid command, check device attached\n");
}

bool device_part_wraps(const EdidBlocks *device)
{
    return device->count >= 2 && std::memcmp(&device->block[1], &device->block[0], sizeof(EdidBlock)) == 0;
}
