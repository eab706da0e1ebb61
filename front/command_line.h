// Parsing of the command line into RunOptions.
#pragma once

#include "run_options.h"

// Fills options from the arguments after argv[0]. Returns 0, or 1 when an
// option that takes a value is the last argument; *missing_value then names it.
int parse_command_line(int argc, char **argv, RunOptions *options, const char **missing_value);

// The decimal value of -m: strtol's rules in base 10, clamped to 32 bits.
std::int32_t parse_monitor_number(const char *text);
