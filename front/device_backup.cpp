#include "device_backup.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "platform.h"

namespace {

// "%02X " per entry and a line feed after each block: 3 * 128 + 1 per block.
constexpr int text_length_per_block = 3 * edid_block_length + 1;
constexpr int backup_capacity = edid_max_blocks * text_length_per_block;

int text_body(const EdidBlocks *device, std::uint8_t *bytes)
{
    int length = 0;
    for (int k = 0; k < device->count; ++k) {
        for (int i = 0; i < edid_block_length; ++i) {
            char token[4];
            std::snprintf(token, sizeof token, "%02X ",
                          static_cast<unsigned>(device->block[k].entries[i]) & 0xFFu);
            for (int j = 0; j < 3; ++j)
                bytes[length++] = static_cast<std::uint8_t>(token[j]);
        }
        bytes[length++] = '\n';
    }
    return length;
}

int binary_body(const EdidBlocks *device, std::uint8_t *bytes)
{
    for (int i = 0; i < edid_entry_count(device); ++i)
        bytes[i] = static_cast<std::uint8_t>(edid_entry(device, i) & 0xFF);
    return edid_entry_count(device);
}

} // namespace

bool backup_is_binary(const char *name)
{
    const char suffix[] = ".bin";
    const std::size_t length = std::strlen(name);
    const std::size_t suffix_length = sizeof suffix - 1;
    if (length < suffix_length)
        return false;
    const char *end = name + length - suffix_length;
    for (std::size_t i = 0; i < suffix_length; ++i) {
        if (std::tolower(static_cast<unsigned char>(end[i])) != suffix[i])
            return false;
    }
    return true;
}

int check_backup_name(const char *name)
{
    if (!platform_name_taken(name))
        return 0;
    std::printf("Error saving to filename %s - it exists already, and -s never replaces a file\n",
                name);
    return 1;
}

int save_device_backup(const char *name, const EdidBlocks *device)
{
    // A Ctrl-C takes effect once the file is whole or gone, never between.
    console_hold_interrupts();
    std::uint8_t bytes[backup_capacity];
    const int length = backup_is_binary(name) ? binary_body(device, bytes) : text_body(device, bytes);
    return platform_save_new_file(name, bytes, static_cast<std::size_t>(length)) != 0 ? 1 : 0;
}
