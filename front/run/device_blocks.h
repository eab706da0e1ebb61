// Reading the device's blocks at the start of a run.
#pragma once

#include "command/run_options.h"
#include "edid/whole_edid.h"

// Reads the base block and then the others that take part, in order: with
// -e as many as the file's byte 126 (a file already loaded, in the compare
// and update modes) or else the device's announces; with -s every block the
// device announces, for the backup, whether or not they take part. Blocks
// from the third on are read through the E-DDC segment pointer; a display
// that has none is refused when one of them is needed. Returns 0, or 1 after
// a message.
int read_device_blocks(const RunOptions *options, const EdidBlocks *file, EdidBlocks *device);

// Whether the device's base block fails its header or checksum. Its byte
// 126 is then not believed: no run reads, saves or speaks of the blocks it
// announces.
bool device_base_damaged(const EdidBlocks *device);

// "note: the display's base block is damaged, so its byte 126 (XXh) is not
// believed: "
// for the caller to end with what the run takes instead.
void print_count_not_believed(const EdidBlocks *device);

// How many blocks a backup of the device holds: every one its base block's
// byte 126 announces or, for a damaged base block (header or checksum)
// whose byte 126 cannot be believed, the two in the EEPROM's first 256
// bytes. -1 after a message when that is more than this build holds.
int device_backup_blocks(const EdidBlocks *device);

// The first of blocks 0 to count - 1 whose priming read gave another byte
// than the block's first, or -1: a part that gives a byte otherwise from
// one read to the next.
int device_unsteady_block(const EdidBlocks *device, int count);

// Reads blocks 0 to count - 1 a second time and compares them with the
// device's blocks read before, and each priming byte, of both reads, with
// its block's first byte: a bus that gives other bytes on another read must
// not leave a backup that looks good. Returns 0 when every read agreed, or 1
// after a message.
int read_device_blocks_again(const EdidBlocks *device, int count);

// "the display gave different bytes in two reads of block N: <outcome>".
void print_unsteady_block(int index, const char *outcome);

// Whether the device's extension block is its base block again: a 128-byte
// part (a 24C01) answers offsets 80h to FFh with 00h to 7Fh, and writing an
// extension block there would overwrite the base block.
bool device_part_wraps(const EdidBlocks *device);

// What a run prints when the device's blocks could not be read, at the start
// or in a read-back.
void print_read_failure();
