// The --help lines of --edit new, the timing, modeline and size fields and
// --override, after the others: the build that leaves them out (the DOS
// program) prints none.
#pragma once

// A help text of the build with the mode computations: the build without
// them holds nullptr in its place, and prints no line for it.
#ifndef DDCEDID_MODE_TIMINGS
#error "DDCEDID_MODE_TIMINGS: 1 when the mode computations are built"
#endif
#if DDCEDID_MODE_TIMINGS
#define MODE_HELP(text) text
#else
#define MODE_HELP(text) nullptr
#endif

// The lines the options (option_table.h) and the --set fields
// (edit_fields.h) have for that build, in the order of the options.
void print_mode_help();
