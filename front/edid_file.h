// The EDID text file: 128 two-character hexadecimal tokens, read as DOS text.
#pragma once

#include "edid_block.h"

enum EdidFileStatus {
    edid_file_ok = 0,
    edid_file_cannot_open = 1, // "Error opening filename %s"
    edid_file_short = 2,       // data ended before 128 whole tokens
};

// Loads the named file into block. On edid_file_short, *tokens_read holds the
// number of whole tokens found and the block must not be used.
int edid_load_file(const char *file_name, EdidBlock *block, long *tokens_read);

// The value of one two-character token: strtol in base 16 on those two
// characters alone (so "-1" is -1, "0x" and "zz" are 0, "5z" is 5).
std::int32_t edid_token_value(char first, char second);
