// -d: what a block says, after the block itself (the device's, the file's,
// a new file's): one verdict line per block, then a short decode of it.
#pragma once

#include <cstdint>

#include "edid/whole_edid.h"

// The block's entries as bytes (their low 8 bits).
void edid_block_bytes(const EdidBlock *block, std::uint8_t (&bytes)[edid_block_length]);

// "<what> block N: good", or "<what> block N: damaged (header, checksum)"
// naming the checks that fail; an extension block (N above 0) has its
// checksum checked only.
void print_block_verdict(const char *what, int index, const EdidBlock *block);

// The verdict of each block that takes part, each followed by its decode:
// the header, the checksum, the version, the vendor and product
// identification, the week and year, the name and serial text descriptors,
// the screen size, the preferred timing and the extension blocks; for an
// extension block its tag and checksum. The device's blocks (`device`)
// are judged by the rule that a damaged base block's byte 126 is not
// believed.
void print_blocks_decode(const char *what, const EdidBlocks *blocks, bool device = false);
