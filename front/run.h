#pragma once

// The whole run: parse, usage text, open, read and show the device block, the
// chosen mode, close. Returns the exit status, 0 or 1.
int ddcedid_run(int argc, char **argv);
