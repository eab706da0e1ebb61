// Words from the command line or a file name shown inside a one-line
// message: control characters would break the line or drive the terminal,
// so they are written out as escapes.
#pragma once

#include <cstddef>

// The longest word shown whole: 255 bytes, or what the platform's names
// hold (DOS: a path is at most 128 bytes, and each buffer lies on a small
// stack).
#ifndef DDCEDID_SHOWN_WORD_BYTES
#define DDCEDID_SHOWN_WORD_BYTES 255
#endif

// Room for such a word, each byte escaped as \u00HH at worst.
constexpr std::size_t printable_text_capacity = DDCEDID_SHOWN_WORD_BYTES * 6 + 4;

// Copies text into out with line feed, carriage return and tab as \n, \r and
// \t, every other C0 control and DEL as \xHH and the UTF-8 forms of the C1
// controls as \u00HH; a longer text is cut, ending in "...". Returns out.
const char *printable_text(const char *text, char (&out)[printable_text_capacity]);

// The quote that goes on either side of a word shown in a message: "'" when
// the word is empty or begins or ends with a blank, which would otherwise not
// show ('', ' x'), else "". The word itself is shown by printable_text.
const char *word_quote(const char *word);
