// A write over --bus only to what looks like a display's EDID EEPROM.
//
// --bus names an adapter by number alone, and a graphics card's adapters are
// not all its displays' buses: at 50h on some of them sits the card's own
// EEPROM. So before the first byte is written over --bus, the block already
// read at 50h must be a display's: at least 4 of the header's six FFh bytes
// (offsets 1 to 6) in place, as in a display whose EDID is only damaged, or
// every byte FFh, as in an erased part. Anything else is refused, --force or
// not: nothing is written.
#pragma once

#include "command/run_options.h"
#include "edid_block.h"

// The fewest of the header's FFh bytes a block written over --bus must hold.
constexpr int bus_write_header_bytes = 4;

// Whether the block looks like a display's EDID as above.
bool looks_like_display_edid(const EdidBlock *block);

// 0 when the run may write: not over --bus, or the block read looks like a
// display's EDID. Else 1, after one line on standard output.
int check_bus_write(const RunOptions *options, const EdidBlock *device);
