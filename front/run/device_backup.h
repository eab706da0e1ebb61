// -s: the blocks read from the device, kept in a new file before any mode
// runs, as the EDID text body that the dump prints or, for a name ending in
// .bin, as the bytes themselves.
#pragma once

#include "edid/whole_edid.h"

#include "command/run_options.h"

// Whether the file at the name gives back exactly the device's blocks through
// the reader that -c and -f use: as many entries, the same values, nothing
// after them.
bool backup_reads_back(const char *name, const EdidBlocks *device);

// Whether a new EDID file may be made at the name: one the system would
// create as it stands, and nothing there yet. Prints why not ("... and
// <option> never replaces a file") and returns 1.
int check_new_edid_name(const char *name, const char *option);

// Whether the -s name is free for the backup and is not the file that -f or
// -c reads; prints why not and returns 1. Made before anything touches the
// display.
int check_backup_name(const RunOptions *options);

// Saves every block the device announces (all read already, whether or not
// they take part) to a new file at the name, never replacing anything:
// first each block is read from the device again, and a block that reads
// otherwise keeps no backup; then the file is read back as a later run would,
// and a backup that does not give back the blocks (a full disk, a device) is
// removed. Interrupts are held from the save to the end of the run. The
// blocks that take part are the same afterwards. Returns 0, or 1 after one
// line.
int save_device_backup(const char *name, EdidBlocks *device);

// The same for any blocks: saved to a new file as text or (.bin) bytes, read
// back, and removed with "... did not give <what>" when they do not come
// back.
int save_new_edid_file(const char *name, const EdidBlocks *blocks, const char *what);
