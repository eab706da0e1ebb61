// Parsing of the command line into RunOptions. Every word is an option the
// program knows or the value of one; anything else refuses the run before
// the display is touched.
#pragma once

#include "command/run_options.h"

// What is wrong with a command line, in the order the refusals are checked:
// the first kind found anywhere in the line is the one reported.
enum CommandLineStatus {
    command_line_ok = 0,
    command_line_missing_value = 1,      // "option %s needs a value": the option
    command_line_unknown_word = 2,       // "unknown option %s" / "unexpected word %s": the word
    command_line_bad_number = 3,         // "option -m needs a decimal number: %s": the text
    command_line_given_twice = 4,        // "option %s given twice": the option
    command_line_modes_conflict = 5,     // -f, -c and -p: more than one
    command_line_too_many_sets = 6,      // "option --set given more than 16 times"
    command_line_edit_conflict = 7,      // --edit with -f, -c, -p, -s or -l
    command_line_set_without_edit = 8,   // --set with no --edit
    command_line_bad_bus = 9,            // "option --bus needs the decimal number ...: %s": the text
    command_line_bus_and_output = 10,    // -m and --bus both given
    command_line_edit_needless = 11,     // "option %s means nothing beside --edit": the option
    command_line_override_conflict = 12, // --override with anything but -m and -q
};

// The command line as the run takes it: the options, what is wrong with
// them, and the program's own name (argv[0] without its folder).
struct ParsedCommandLine {
    RunOptions options;
    CommandLineStatus status;
    const char *problem; // the word a refusal names; nullptr when none
    const char *program;
};

// Parses the whole command line once.
ParsedCommandLine read_command_line(int argc, char **argv);

// Fills options from the arguments after argv[0], as the option table
// (option_table.h) gives each option's value and rules. On a problem *problem is
// the word the message names (the first of its kind in the line); the
// options are still filled as far as the words allow (-q, --help, ...).
// A value of any option but -m (either of --edit's two) that is missing,
// empty or begins with '-' is a missing value: a forgotten name never takes
// the next option's word. Every option but --set may be given once (-? and
// --help are one option); beside --edit the options that concern a display
// or the writing of a file to it (-m, -e, --force, --fast, --bus) are
// refused, as the edit would ignore them.
CommandLineStatus parse_command_line(int argc, char **argv, RunOptions *options, const char **problem);

// Prints what is wrong, after the usage text: one line, and for an unknown
// option that is a known one in upper case, -h or -help, or a value option
// glued to its value one hint line. Words are shown by printable_text,
// inside the quotes of word_quote.
void print_command_line_problem(CommandLineStatus status, const char *problem);

// The decimal value of -m: an optional sign and one or more digits, nothing
// else, clamped to 32 bits. Returns 0, or 1 when the text is not such a number
// (*value is then untouched).
int parse_output_number(const char *text, std::int32_t *value);
