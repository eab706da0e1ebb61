#pragma once

#include "command/command_line.h"

// --help, --version and --edit (a new EDID file made from another),
// answered without touching any display. Returns the exit status, or -1
// when the command line asks for none of them.
int ddcedid_answer_information(const ParsedCommandLine *line);

// The whole run of a parsed command line: usage text, refusal of a bad line,
// open, read and show the device block, the chosen mode, close. Returns the
// exit status, 0 or 1.
int ddcedid_run(const ParsedCommandLine *line);
