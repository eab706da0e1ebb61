// The modes chosen after the device block has been read and shown. Each
// returns 0 (the run then closes the channel) or 1 (message printed).
#pragma once

#include "edid_block.h"
#include "run_options.h"

int run_compare_mode(const RunOptions *options, const EdidBlock *device, EdidBlock *file);
int run_update_mode(const RunOptions *options, EdidBlock *device, EdidBlock *file);
int run_patch_mode(EdidBlock *device);
