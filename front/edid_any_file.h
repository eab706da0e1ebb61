// An EDID file in either form: binary when its first byte is 00h (a text body
// never begins with a NUL byte; the kernel's .../edid files and other EDID
// tools hold the bytes themselves), else the text body of edid_file.h.
#pragma once

#include "edid_file.h"

// Loads up to count entries (128, or 256 with the extension block) from the
// named file into entries; edid_file_short when fewer were found (the report
// says how many). A binary file's bytes are taken as they are, so it never
// has a word that is not a byte; it must be whole 128-byte blocks
// (edid_file_not_blocks, the report giving its length).
EdidFileStatus edid_load_any_file(const char *file_name, std::int32_t *entries, int count,
                                  EdidFileReport *report);

// The named file read as binary whatever its first byte, with the same rules.
EdidFileStatus edid_load_binary_file(const char *file_name, std::int32_t *entries, int count,
                                     EdidFileReport *report);
