#pragma once

// --help and --version, answered without touching any display. Returns the
// exit status, or -1 when the command line asks for neither.
int ddcedid_answer_information(int argc, char **argv);

// The whole run: parse, usage text, open, read and show the device block, the
// chosen mode, close. Returns the exit status, 0 or 1.
int ddcedid_run(int argc, char **argv);
