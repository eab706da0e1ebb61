// The EDID text file: 128 hexadecimal bytes, each a word of one or two
// digits between white space or the file's ends, read as DOS text.
#pragma once

#include <cstddef>
#include <cstdio>

#include "edid_block.h"

enum EdidFileStatus {
    edid_file_ok = 0,
    edid_file_cannot_open = 1, // "Error opening filename %s"
    edid_file_short = 2,       // data ended before the words (or bytes) asked for
    edid_file_not_blocks = 3,  // a binary file that is not whole 128-byte blocks
    edid_file_utf16 = 4,       // text in UTF-16: never bytes
    edid_file_utf32 = 5,       // text in UTF-32: never bytes
    edid_file_nul_text = 6,    // hexadecimal text among NUL bytes: never bytes
};


// The most a binary EDID file holds: a base block and 255 extension blocks.
constexpr long edid_binary_file_limit = 256L * edid_block_length;

// What a load found besides the values.
struct EdidFileReport {
    long tokens_read; // words (or bytes) found, at most as many as asked for
    // First word that is not a hexadecimal byte, or -1: one of those asked
    // for, or one after them (every word of a text file must be a byte).
    long first_bad_token;
    long file_length; // a binary file's length; -1 when beyond the limit
};

// Loads the named text file into block. On any status but edid_file_ok the
// block must not be used; the report says which word is the first that is
// not a byte (its entry is then 0).
EdidFileStatus edid_load_file(const char *file_name, EdidBlock *block, EdidFileReport *report);

// Reads up to count words (128, or 256 for a block and its extension) from
// an open file into the entries of blocks, block after block, as
// edid_load_file does, and the words after them until one is not a byte;
// edid_file_short when fewer were found.
EdidFileStatus edid_read_text(std::FILE *file, EdidBlock *blocks, int count, EdidFileReport *report);

// Whether the word of `length` characters is a byte: one or two hexadecimal
// digits and nothing else ("000", "A15", "0x12", "-1" and "FF," are not).
// Sets *value when it is.
bool edid_word_value(const char *word, std::size_t length, std::int32_t *value);

// An EDID file in either form: binary when its first byte is 00h (a text body
// never begins with a NUL byte; the kernel's .../edid files and other EDID
// tools hold the bytes themselves) or its name ends in .bin (as a -s backup
// of a block whose header is lost), else the text body above.
//
// Text saved in a wide encoding is never taken as bytes, whatever its name
// or length: a byte order mark of UTF-16 or UTF-32, or first bytes that are
// ASCII characters (hexadecimal digits and blanks, say) each in a UTF-16 or
// UTF-32 unit of its own (edid_file_utf16, edid_file_utf32). Nor is a file
// not named .bin that begins with 00h and holds nothing but NUL bytes,
// hexadecimal digits and white space, digits among them (edid_file_nul_text).
//
// Loads up to count entries (128, or 256 with the extension block) from the
// named file into the entries of blocks, block after block (room for count
// entries); edid_file_short when fewer were found (the report
// says how many). A binary file's bytes are taken as they are, so it never
// has a word that is not a byte; it must be whole 128-byte blocks
// (edid_file_not_blocks, the report giving its length).
EdidFileStatus edid_load_any_file(const char *file_name, EdidBlock *blocks, int count, EdidFileReport *report);

// True for a name ending in .bin, in either case (DOS names are upper case).
bool edid_name_is_binary(const char *name);

// The named file read as binary whatever its first byte, with the same rules.
EdidFileStatus edid_load_binary_file(const char *file_name, EdidBlock *blocks, int count,
                                     EdidFileReport *report);
