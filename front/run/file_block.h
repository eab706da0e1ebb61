// Loading the file blocks for the compare and update modes.
#pragma once

#include "command/run_options.h"
#include "edid/whole_edid.h"

// Loads the file named in options, text or binary: its base block and, with
// -e, the extension blocks its byte 126 announces. A word that is
// not a hexadecimal byte, a short file and a binary file that is not whole
// blocks are refused. On failure prints why and returns 1.
int load_file_blocks(const RunOptions *options, EdidBlocks *file);

// As load_file_blocks, then, unless --force was given, refuses blocks that
// are not clean EDID blocks: a wrong header (in the base block) or checksum
// (in either of the first two blocks, the only ones ever written). Prints
// why and returns 1; nothing may be written.
int load_update_blocks(const RunOptions *options, EdidBlocks *file);
