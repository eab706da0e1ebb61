// --override FILE -m N: FILE, a whole valid EDID, given to the kernel as the
// EDID of output N, or with FILE "reset" the kernel's own reading put back.
// The display's EEPROM is never touched; the backend does the work
// (platform_override_edid), where the system has such a kernel.
#pragma once

#include "command/run_options.h"

// Returns 0, or 1 after saying why.
int run_override(const RunOptions *options);
