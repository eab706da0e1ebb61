// Character input from a file read as DOS text: every CR byte is dropped
// wherever it stands and the first 1Ah byte ends the data. One character of
// push-back.
#pragma once

#include <cstdio>

struct DosTextReader {
    std::FILE *file;
    bool ended;
    int pushed_back; // EOF when none
};

DosTextReader dos_text_open(std::FILE *file);
int dos_text_get(DosTextReader *reader);
void dos_text_unget(DosTextReader *reader, int c);
