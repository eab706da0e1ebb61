#include "run/device_backup.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "edid/file_reader.h"
#include "platform.h"
#include "run/device_blocks.h"
#include "run/dump_and_compare.h"
#include "words/printable_text.h"

namespace {

int binary_body(const EdidBlocks *device, char *bytes)
{
    for (int i = 0; i < edid_entry_count(device); ++i)
        bytes[i] = static_cast<char>(edid_entry(device, i) & 0xFF);
    return edid_entry_count(device);
}

// The start of every refusal to save to a name; the reason follows. Its
// escaped name is never on the stack beside a save's own buffers (a DOS
// stack is small).
[[gnu::noinline]] void print_save_refusal(const char *name)
{
    char shown[printable_text_capacity];
    std::printf("Error saving to filename %s - ", printable_text(name, shown));
}

} // namespace

bool backup_reads_back(const char *name, const EdidBlocks *device)
{
    const int count = edid_entry_count(device);
    // Room for one word more than the blocks hold.
    EdidBlock again[edid_max_blocks + 1] = {};
    EdidFileReport report{};
    EdidFileStatus status;
    if (edid_name_is_binary(name)) {
        status = edid_load_binary_file(name, again, count, &report);
        if (status != edid_file_ok || report.file_length != count)
            return false;
    } else {
        // One word more is asked for: a whole backup has none.
        status = edid_load_any_file(name, again, count + 1, &report);
        if (status != edid_file_short || report.tokens_read != count || report.first_bad_token >= 0)
            return false;
    }
    for (int i = 0; i < count; ++i) {
        if (again[i / edid_block_length].entries[i % edid_block_length] != (edid_entry(device, i) & 0xFF))
            return false;
    }
    return true;
}

int check_new_edid_name(const char *name, const char *option)
{
    if (platform_check_new_name(name) != 0)
        return 1;
    if (platform_name_taken(name)) {
        print_save_refusal(name);
        std::printf("it exists already, and %s never replaces a file\n", option);
        return 1;
    }
    return 0;
}

int check_backup_name(const RunOptions *options)
{
    const char *name = options->save_name;
    if (check_new_edid_name(name, "-s") != 0)
        return 1;
    // The mode would read back the backup just made and find it matches.
    if ((options->update || options->compare) && platform_same_file(name, options->file_name)) {
        print_save_refusal(name);
        std::printf("it is the file that %s reads\n", options->update ? "-f" : "-c");
        return 1;
    }
    return 0;
}

namespace {

// The file's body, made and saved; it is off the stack before the file is
// read back (a DOS stack is small).
[[gnu::noinline]] int save_body(const char *name, const EdidBlocks *blocks)
{
    char body[edid_text_capacity];
    const int length = edid_name_is_binary(name) ? binary_body(blocks, body) : edid_text_body(blocks, body);
    return platform_save_new_file(name, reinterpret_cast<const unsigned char *>(body),
                                  static_cast<std::size_t>(length));
}

} // namespace

int save_new_edid_file(const char *name, const EdidBlocks *blocks, const char *what)
{
    // A Ctrl-C takes effect once the file is whole or gone, never between.
    console_hold_interrupts();
    if (save_body(name, blocks) != 0)
        return 1;
    if (backup_reads_back(name, blocks))
        return 0;
    std::remove(name);
    print_save_refusal(name);
    std::printf("reading it back did not give %s, so it was removed\n", what);
    return 1;
}

int save_device_backup(const char *name, EdidBlocks *device)
{
    // The backup is every block the device announces, whichever of them
    // take part in the run; each is read a second time and must agree.
    const int taking_part = device->count;
    device->count = device_backup_blocks(device);
    // A damaged base block on a 128-byte part: offsets 80h to FFh are the
    // base block again.
    if (device_base_damaged(device) && device_part_wraps(device))
        device->count = 1;
    int status = read_device_blocks_again(device, device->count);
    if (status == 0)
        status = save_new_edid_file(name, device, "the blocks read");
    // Said of a backup that was kept, whatever the byte's value.
    if (status == 0 && device_base_damaged(device)) {
        print_count_not_believed(device);
        std::printf("the backup holds the EEPROM's first %d bytes\n", device->count * edid_block_length);
    }
    device->count = taking_part;
    return status;
}
