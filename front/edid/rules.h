// The rules an EDID holds to, in one place: the header of the base block,
// each block's checksum, and the extension blocks that byte 126 announces.
// The file checks, the block report and the summary all ask here.
#pragma once

#include "edid/whole_edid.h"

// Entries 0 to 7 are the EDID header 00 FF FF FF FF FF FF 00.
bool edid_holds_header(const EdidBlock *block);

// The low 8 bits of the sum of the block's 128 entries (each taken as its
// low 8 bits): 0 when the block's checksum holds.
unsigned edid_block_sum(const EdidBlock *block);

// The byte 127 that makes the block's checksum hold: 00h minus bytes 0 to
// 126, modulo 256.
unsigned edid_checksum_byte(const EdidBlock *block);

// The number of blocks byte 126 of a base block announces: 1 + its value.
// An EDID of more blocks than this build holds is refused: "Error reading
// <what><name> - byte 126 is ..." is printed and -1 returned.
int edid_announced_count(std::int32_t byte_126, const char *what, const char *name);
