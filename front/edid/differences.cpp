/*
 * Walks two sets of entries by index and prints a line for each pair that differs. The second set,
 * the file's or the edited one, sets how many entries are compared, so extra entries in the first
 * are not looked at.
 */
#include "edid/differences.h"

#include <cstdio>

#include "edid/field_names.h"

namespace {

void print_one(int i, const char *first_label, std::int32_t a, const char *second_label, std::int32_t b)
{
    // The masks keep a value to two hex digits; callers compare the whole 32-bit entries.
    std::printf("%02Xh: %s %02Xh, %s %02Xh, %s\n", static_cast<unsigned>(i), first_label,
                static_cast<unsigned>(a) & 0xFFu, second_label, static_cast<unsigned>(b) & 0xFFu,
                edid_field_name(i));
}

int print_each(const EdidBlocks *first, const EdidBlocks *second, const char *first_label,
               const char *second_label)
{
    int count = 0;
    for (int i = 0; i < edid_entry_count(second); ++i) {
        const std::int32_t a = edid_entry(first, i);
        const std::int32_t b = edid_entry(second, i);
        if (a == b)
            continue;
        ++count;
        print_one(i, first_label, a, second_label, b);
    }
    return count;
}

} // namespace

void print_differences(const EdidBlocks *device, const EdidBlocks *file)
{
    print_each(device, file, "device", "file");
}

// The device array must hold at least as many bytes as the file has entries, since its own length
// is not passed.
void print_differences_from_bytes(const std::uint8_t *device, const EdidBlocks *file)
{
    for (int i = 0; i < edid_entry_count(file); ++i) {
        const std::int32_t b = edid_entry(file, i);
        if (device[i] != b)
            print_one(i, "device", device[i], "file", b);
    }
}

int print_changes(const EdidBlocks *before, const EdidBlocks *after)
{
    return print_each(before, after, "was", "now");
}
