// The --set fields that give a base block its mode and size: timing (CVT),
// modeline (X11) and size (cm). Read into an EditChange, then made in the
// block: the mode as descriptor 1, the range limits descriptor widened to
// hold it, the size in bytes 21 and 22 and in the timing's millimetres.
#pragma once

#include <cstddef>

#include "edid/set_fields.h"

// Reads the value of a timing, modeline or size word. Returns 0, or 1 after
// "Error in --set WORD - why".
int read_mode_field(EditField field, const char *value, EditChange *change);

// Descriptor 1 becomes the change's mode, keeping its image size (or taking
// bytes 21 and 22's, when descriptor 1 held no timing). Returns 0, or 1
// after "Error in --set WORD - why" when the range limits cannot hold the
// mode.
int set_preferred_timing(const EditChange *change, EdidBlocks *blocks);

// Reads the value of a size word, WIDTHxHEIGHT in cm. Returns 0, or 1 with
// the reason in `why`.
int read_size_field(const char *value, EditChange *change, char *why, std::size_t size);

// Bytes 21 and 22, and the image size of descriptor 1 when it is a timing.
void set_screen_size(const EditChange *change, EdidBlocks *blocks);
