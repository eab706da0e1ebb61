// The --help lines of --edit new, the timing, modeline and size fields and
// --override, after the others: the build that leaves them out (the DOS
// program) prints none.
#pragma once

void print_mode_help();
