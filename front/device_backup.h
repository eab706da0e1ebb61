// -s: the blocks read from the device, kept in a new file before any mode
// runs, as the EDID text body that the dump prints or, for a name ending in
// .bin, as the bytes themselves.
#pragma once

#include "edid_blocks.h"

// True for a name ending in .bin, in either case (DOS names are upper case).
bool backup_is_binary(const char *name);

// Whether the name is free for the backup; prints why not and returns 1.
// Made before anything touches the display.
int check_backup_name(const char *name);

// Saves the device's blocks to a new file at the name, never replacing
// anything. Interrupts are held from here to the end of the run. Returns 0,
// or 1 after one line on standard error.
int save_device_backup(const char *name, const EdidBlocks *device);
