// The -l listing: one line per output, in -m order, taken from what the
// system already knows about each output; no bus is touched, unless the
// system knows its outputs only through their buses (the video BIOS).
#pragma once

#include <cstddef>

#include "platform.h"

// Writes "-m 0: card0-VGA-1 i2c-5 connected ZQX model 6419 serial 66051 name
// \"Quill 19A\" checksum ok" into line (cut to size, always ended).
void output_line(const PlatformOutput &output, char *line, std::size_t size);

// Prints the lines. Returns 0, or 1 when the outputs could not be listed
// (the backend has said why on standard error) or, where each output is
// read over its bus, when one of them could not be read (its line says so).
int list_outputs();
