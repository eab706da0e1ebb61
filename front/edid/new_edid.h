// The base block --edit new starts from: EDID 1.4, a digital input of 8 bits
// a colour with no interface named, no screen size (0 x 0 cm), gamma 2.2,
// RGB 4:4:4 with the sRGB primaries and white point as its colour space, no
// established or standard timings, manufacturer ZZZ, product 0, serial 0,
// made in 2026 (week not given), the name "ddcedid" in descriptor 2,
// descriptors 3 and 4 unused (tag 10h), no extension block. Descriptor 1,
// the preferred timing, is left empty for the mode the edit gives.
#pragma once

#include "edid/whole_edid.h"

void make_new_edid(EdidBlocks *blocks);

// The fields as the block above holds them, in the words --set takes, for
// the line that lists the defaults an edit kept.
extern const char new_edid_vendor[];
extern const char new_edid_name[];
constexpr unsigned new_edid_year = 2026;
