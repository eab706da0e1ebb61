// -s: the blocks read from the device, kept in a new file before any mode
// runs, as the EDID text body that the dump prints or, for a name ending in
// .bin, as the bytes themselves.
#pragma once

#include "edid_blocks.h"

#include "run_options.h"

// Whether the file at the name gives back exactly the device's blocks through
// the reader that -c and -f use: as many entries, the same values, nothing
// after them.
bool backup_reads_back(const char *name, const EdidBlocks *device);

// Whether the -s name is free for the backup and is not the file that -f or
// -c reads; prints why not and returns 1. Made before anything touches the
// display.
int check_backup_name(const RunOptions *options);

// Saves the device's blocks to a new file at the name, never replacing
// anything, then reads the file back as a later run would: a backup that
// does not give back the blocks (a full disk, a device) is removed. Interrupts
// are held from here to the end of the run. Returns 0, or 1 after one line.
int save_device_backup(const char *name, const EdidBlocks *device);
