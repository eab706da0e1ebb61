// The build with no room for the mode computations (the DOS program): the
// timing, modeline and size fields are refused, and so is --edit new.
#include <cstdio>
#include <cstring>

#include "new_block_edit.h"
#include "printable_text.h"
#include "timing_fields.h"

namespace {

const char refusal[] = "the DOS program makes no timings, sizes or new blocks: use ddcedid on Linux";

} // namespace

int read_mode_field(EditField, const char *, EditChange *change)
{
    char shown[printable_text_capacity];
    std::printf("Error in --set %s - %s\n", printable_text(change->word, shown), refusal);
    return 1;
}

int set_preferred_timing(const EditChange *, EdidBlocks *)
{
    return 1;
}

void set_screen_size(const EditChange *, EdidBlocks *) {}

int make_new_block(const char *in, const EditChange (&)[max_sets], int, EdidBlocks *)
{
    if (std::strcmp(in, "new") != 0)
        return 0;
    std::printf("--edit new: %s\n", refusal);
    return -1;
}

void print_mode_notes(bool, const EditChange (&)[max_sets], int) {}

int refuse_second_timing(const char *)
{
    return 1;
}
