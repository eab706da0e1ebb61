// The build with no room for the mode computations (the DOS program): the
// timing, modeline and size fields and --override are refused, and the IN
// of --edit is always a file (one named NEW, too).
#include <cstdio>

#include "command/mode_help.h"
#include "edid/set_mode_fields.h"
#include "run/edit_new_block.h"
#include "run/kernel_override.h"

namespace {

int refuse(const char *what)
{
    std::printf("%s: not in the DOS program: use ddcedid on Linux\n", what);
    return 1;
}

} // namespace

int read_mode_field(EditField, const char *, EditChange *)
{
    return refuse("--set timing, modeline and size");
}

int set_preferred_timing(const EditChange *, EdidBlocks *)
{
    return 1;
}

void set_screen_size(const EditChange *, EdidBlocks *) {}

// IN is a file here, whatever its name.
int make_new_block(const char *, const EditChange (&)[max_sets], int, EdidBlocks *)
{
    return 0;
}

void print_mode_notes(bool, const EditChange (&)[max_sets], int) {}

int run_override(const RunOptions *)
{
    return refuse("--override");
}

void print_mode_help() {}
