// Loading the file block for the compare and update modes.
#pragma once

#include "edid_block.h"
#include "run_options.h"

// Loads the file named in options; on failure prints why and returns 1.
int load_file_block(const RunOptions *options, EdidBlock *file);

// As load_file_block, then refuses a block that is not a clean EDID block:
// a token that is not a plain hexadecimal byte, and unless --force was given
// a wrong header or checksum. Prints why and returns 1; nothing may be written.
int load_update_block(const RunOptions *options, EdidBlock *file);
