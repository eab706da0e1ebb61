// The -l listing: one line per output, in -m order, taken from what the
// system already knows about each output; no bus is touched, unless the
// system knows its outputs only through their buses (the video BIOS).
#pragma once

#include "platform.h"

// Prints "-m 0: card0-VGA-1 i2c-5 connected ZQX model 6419 serial 66051 name
// \"Quill 19A\" checksum ok, 2 blocks: CTA-861 revision 3" and its line end:
// the whole line, however many extension blocks it names.
void print_output_line(const PlatformOutput &output);

// Prints the lines. Returns 0, or 1 when the outputs could not be listed
// (the backend has said why on standard error) or, where each output is
// read over its bus, when one of them could not be read (its line says so).
int list_outputs();
