// --edit IN OUT [--set FIELD=VALUE]...: a new EDID file made from another
// (text or binary, a damaged block allowed) without touching any display.
// The named fields are changed, each block's checksum recomputed, OUT saved
// as -s saves (never replacing a file; text, or bytes for .bin), and each
// byte that changed is listed with OUT's verdict.
#pragma once

#include "command/run_options.h"
#include "edid/whole_edid.h"

// Returns 0, or 1 after saying why; a refusal writes nothing.
// in and out are the blocks the edit reads and makes, the run's own (a small
// system's stack has no room for them).
int run_edit(const RunOptions *options, EdidBlocks *in, EdidBlocks *out);
