// -d: every byte in which two EDIDs differ, one line each, with the field it
// belongs to; and the bytes an edit changed, in the same form.
#pragma once

#include "edid/whole_edid.h"

// "0Ch: device 10h, file 11h, serial number" for each entry of the file's
// blocks that the device's does not hold.
void print_differences(const EdidBlocks *device, const EdidBlocks *file);

// The same for a device whose blocks are given as their bytes (an update's
// record of what the display held before it wrote).
void print_differences_from_bytes(const std::uint8_t *device, const EdidBlocks *file);

// "0Ch: was 10h, now 11h, serial number" for each entry that differs;
// returns how many did.
int print_changes(const EdidBlocks *before, const EdidBlocks *after);
