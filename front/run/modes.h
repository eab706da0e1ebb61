// The modes chosen after the device's blocks have been read and shown. Each
// returns 0 (the run then closes the channel) or 1 (message printed). The
// compare and update modes load the file themselves unless the run has
// already loaded it (file->count is then not 0).
#pragma once

#include "command/run_options.h"
#include "edid/whole_edid.h"

int run_compare_mode(const RunOptions *options, const EdidBlocks *device, EdidBlocks *file);
int run_update_mode(const RunOptions *options, EdidBlocks *device, EdidBlocks *file);
int run_patch_mode(const RunOptions *options, EdidBlock *device);
