// The --help lines of --edit new, the timing, modeline and size fields and
// --override, after the others: the build that leaves them out (the DOS
// program) prints none.
#pragma once

#include "words/mode_text.h"

// The lines the options (option_table.h) and the --set fields
// (edid/set_fields.h) have for that build, in the order of the options.
void print_mode_help();
