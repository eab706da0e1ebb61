// Loading the file block for the compare and update modes.
#pragma once

#include "edid_block.h"
#include "run_options.h"

// Loads the file named in options; on failure prints why and returns 1.
int load_file_block(const RunOptions *options, EdidBlock *file);
