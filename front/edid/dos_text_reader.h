// Character input from a file read as DOS text: a line ends in CR LF, LF or
// a CR alone, and each line end reads as one LF; the first 1Ah byte ends the
// data. The file's first bytes can be looked at before it is read, and it can
// be read as bytes instead.
#pragma once

#include <cstdio>

constexpr int dos_text_head_capacity = 32;

struct DosTextReader {
    std::FILE *file;
    // The file's first bytes (fewer when it is shorter), read by the open
    // and given again before the rest of the file.
    unsigned char head[dos_text_head_capacity];
    int head_length;
    int head_at;
    int read_ahead; // the byte read after a CR that was no LF; EOF when none
    bool ended;
};

// Starts reading the file, its head first (check ferror for a failure).
void dos_text_open(DosTextReader *reader, std::FILE *file);
int dos_text_get(DosTextReader *reader);
// The next byte as the file holds it (a CR, a 1Ah are bytes); EOF at its end.
int dos_byte_get(DosTextReader *reader);
