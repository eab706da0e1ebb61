/*
 * Lists the entries in which two sets of EDID blocks differ, one line each, under labels the two
 * public functions choose. Only print_changes hands the count to its caller.
 */
#include "block_differences.h"

#include <cstdio>

#include "edid_fields.h"

namespace {

int print_each(const EdidBlocks *first, const EdidBlocks *second, const char *first_label,
               const char *second_label)
{
    int count = 0;
    for (int i = 0; i < edid_entry_count(second); ++i) {
        const std::int32_t a = edid_entry(first, i);
        const std::int32_t b = edid_entry(second, i);
        // Whole values are compared but only low bytes printed, so -1 against FFh counts and shows
        // FFh on both sides.
        if (a == b)
            continue;
        ++count;
        std::printf("%02Xh: %s %02Xh, %s %02Xh, %s\n", static_cast<unsigned>(i), first_label,
                    static_cast<unsigned>(a) & 0xFFu, second_label, static_cast<unsigned>(b) & 0xFFu,
                    edid_field_name(i));
    }
    return count;
}

} // namespace

void print_differences(const EdidBlocks *device, const EdidBlocks *file)
{
    print_each(device, file, "device", "file");
}

int print_changes(const EdidBlocks *before, const EdidBlocks *after)
{
    return print_each(before, after, "was", "now");
}
