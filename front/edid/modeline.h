// An X11 modeline: "148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync
// +vsync", the clock in MHz, the line's and the frame's four positions, the
// sync polarities, "interlace" for an interlaced mode. A line as cvt prints
// it ("Modeline" and the quoted name before the clock) is taken too.
#pragma once

#include <cstddef>

#include "edid/mode_timing.h"

// Returns 0, or 1 with the reason in `why`. The clock must be a multiple of
// 10 kHz, as the descriptor holds it; an interlaced mode needs an even
// height, porch and sync and an odd total, so that a field holds half.
int read_modeline(const char *text, ModeTiming *timing, char *why, std::size_t size);
