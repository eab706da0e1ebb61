// --edit new, the edit that makes a block from nothing, and the lines an
// edit that gives a mode adds.
#pragma once

#include "command/run_options.h"
#include "edid/set_fields.h"

// Refuses timing and modeline given together (they both set the preferred
// timing) with a line, returning -1. Then with IN "new" `blocks` becomes the
// new block (edid/new_edid.h) and 1 is returned; a new block is for one mode, so
// without timing or modeline the edit is refused with a line and -1
// returned. 0 for any other IN.
int make_new_block(const char *in, const EditChange (&changes)[max_sets], int count, EdidBlocks *blocks);

// For a new block "defaults kept: vendor=ZZZ, ...", the fields no --set
// gave; then a line for each timing whose clock the descriptor holds to
// 10 kHz only.
void print_mode_notes(bool made, const EditChange (&changes)[max_sets], int count);
