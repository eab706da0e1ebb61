/*
 * Turns the device's entries into one buffer, raw bytes or text depending on the name's ending,
 * and has the platform layer write it as a new file. The name check is a separate step that writes
 * nothing, and both steps return 0 for success and 1 for failure.
 */
#include "device_backup.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "block_report.h"
#include "console.h"
#include "platform.h"

namespace {

int binary_body(const EdidBlocks *device, char *bytes)
{
    for (int i = 0; i < edid_entry_count(device); ++i)
        bytes[i] = static_cast<char>(edid_entry(device, i) & 0xFF);
    return edid_entry_count(device);
}

} // namespace

bool backup_is_binary(const char *name)
{
    const char suffix[] = ".bin";
    const std::size_t length = std::strlen(name);
    // sizeof counts the terminating NUL, so 1 is taken off to leave 4.
    const std::size_t suffix_length = sizeof suffix - 1;
    if (length < suffix_length)
        return false;
    // For "edid.BIN", 8 characters long, end points at index 4, the dot.
    const char *end = name + length - suffix_length;
    for (std::size_t i = 0; i < suffix_length; ++i) {
        // The cast matters because tolower is undefined for negative char values other than EOF.
        if (std::tolower(static_cast<unsigned char>(end[i])) != suffix[i])
            return false;
    }
    return true;
}

int check_backup_name(const char *name)
{
    if (platform_check_new_name(name) != 0)
        return 1;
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
    char body[edid_text_capacity];
    const int length = backup_is_binary(name) ? binary_body(device, body) : edid_text_body(device, body);
    return platform_save_new_file(name, reinterpret_cast<const unsigned char *>(body),
                                  static_cast<std::size_t>(length)) != 0 ? 1 : 0;
}
