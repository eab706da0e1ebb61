/*
 * Filters a stdio stream one character at a time, with the reader struct holding the push-back
 * slot and the end flag between calls.
 */
#include "dos_text_reader.h"

namespace {
constexpr int carriage_return = 0x0D;
constexpr int end_of_file_mark = 0x1A;
} // namespace

DosTextReader dos_text_open(std::FILE *file)
{
    return DosTextReader{file, false, EOF};
}

int dos_text_get(DosTextReader *reader)
{
    if (reader->pushed_back != EOF) {
        const int c = reader->pushed_back;
        reader->pushed_back = EOF;
        return c;
    }
    // Tested after the push-back, so a character put back at the end is still delivered.
    if (reader->ended)
        return EOF;
    int c = std::getc(reader->file);
    while (c == carriage_return)
        c = std::getc(reader->file);
    if (c == EOF || c == end_of_file_mark) {
        reader->ended = true;
        return EOF;
    }
    return c;
}

void dos_text_unget(DosTextReader *reader, int c)
{
    reader->pushed_back = c;
}
