// The EDID text file: 128 two-character hexadecimal tokens, read as DOS text.
#pragma once

#include <cstdio>

#include "edid_block.h"

enum EdidFileStatus {
    edid_file_ok = 0,
    edid_file_cannot_open = 1, // "Error opening filename %s"
    edid_file_short = 2,       // data ended before 128 whole tokens (or bytes)
};

// What a load found besides the values.
struct EdidFileReport {
    long tokens_read;     // whole tokens (or bytes) found, at most as many as asked for
    long first_bad_token; // first token that is not a plain hexadecimal byte, or -1
};

// Loads the named file into block. On edid_file_short the block must not be
// used. Every token is converted leniently (see edid_token_value); the report
// says which is the first one that a strict reader would refuse.
EdidFileStatus edid_load_file(const char *file_name, EdidBlock *block, EdidFileReport *report);

// Reads up to count tokens (128, or 256 for a block and its extension) from
// an open file, as edid_load_file does; edid_file_short when fewer were found.
EdidFileStatus edid_read_text(std::FILE *file, std::int32_t *entries, int count,
                              EdidFileReport *report);

// The value of one two-character token: strtol in base 16 on those two
// characters alone (so "-1" is -1, "0x" and "zz" are 0, "5z" is 5).
std::int32_t edid_token_value(char first, char second);

// A plain hexadecimal byte: two hexadecimal digits, or one followed by white
// space ("5 "). Refuses what the lenient conversion accepts: "zz", "-1",
// "0x", "+5", " 5" and binary data.
bool edid_token_is_plain(char first, char second);
