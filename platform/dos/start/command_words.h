// Splitting command-line text into words.
#pragma once

// One word of a command line as written: its text with the quotes removed.
struct CommandWord {
    char text[256];
    unsigned length;
    bool quoted; // a quote appeared in it: no file name matching
    bool cut;    // longer than the text holds: only its beginning is kept
};

// Reads the next word from text[*at .. size); false when only white space
// is left. White space outside double quotes ends a word; a quote starts or
// ends a quoted stretch and is removed.
bool next_command_word(const char *text, unsigned size, unsigned *at, CommandWord *word);
