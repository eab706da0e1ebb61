// Parsing of the command line into RunOptions.
#pragma once

#include "run_options.h"

enum CommandLineStatus {
    command_line_ok = 0,
    command_line_missing_value = 1, // "option %s needs a value": *problem is the option
    command_line_bad_number = 2,    // "option -m needs a decimal number: %s": *problem is the text
};

// Fills options from the arguments after argv[0]. A missing value (the last
// argument's, or a -s value that is empty or begins with '-') is reported
// before a -m value that is not a decimal number; of several such values the
// first is named.
CommandLineStatus parse_command_line(int argc, char **argv, RunOptions *options,
                                     const char **problem);

// The decimal value of -m: an optional sign and one or more digits, nothing
// else, clamped to 32 bits. Returns 0, or 1 when the text is not such a number
// (*value is then untouched).
int parse_monitor_number(const char *text, std::int32_t *value);
