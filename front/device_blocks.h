// Reading the device's blocks at the start of a run.
#pragma once

#include "edid_blocks.h"
#include "run_options.h"

// Reads the base block and, when it takes part, the extension block at 80h:
// with -e, when the file's byte 126 (a file already loaded, in the compare
// and update modes) or else the device's says there is one. A device's byte
// 126 above 1 is refused. Returns 0, or 1 after a message.
int read_device_blocks(const RunOptions *options, const EdidBlocks *file, EdidBlocks *device);

// Whether the device's extension block is its base block again: a 128-byte
// part (a 24C01) answers offsets 80h to FFh with 00h to 7Fh, and writing an
// extension block there would overwrite the base block.
bool device_part_wraps(const EdidBlocks *device);

// What a run prints when the device's blocks could not be read, at the start
// or in a read-back.
void print_read_failure();
