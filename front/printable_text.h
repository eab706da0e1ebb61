// Words from the command line or a file name shown inside a one-line
// message: control characters would break the line or drive the terminal,
// so they are written out as escapes.
#pragma once

#include <cstddef>

// Room for a word of 255 bytes, each escaped as \u00HH at worst.
constexpr std::size_t printable_text_capacity = 255 * 6 + 4;

// Copies text into out with line feed, carriage return and tab as \n, \r and
// \t, every other C0 control and DEL as \xHH and the UTF-8 forms of the C1
// controls as \u00HH; a longer text is cut, ending in "...". Returns out.
const char *printable_text(const char *text, char (&out)[printable_text_capacity]);
