/*
 * Opening reads up to 32 bytes into the head, and later reads drain the look-ahead byte, then the
 * head, then the file. Text reads are built on byte reads, adding line-end conversion and a
 * lasting end flag that byte reads ignore.
 */
#include "edid/dos_text_reader.h"

namespace {
constexpr int carriage_return = 0x0D;
constexpr int line_feed = 0x0A;
constexpr int end_of_file_mark = 0x1A;
} // namespace

void dos_text_open(DosTextReader *reader, std::FILE *file)
{
    reader->file = file;
    reader->head_length = 0;
    reader->head_at = 0;
    reader->read_ahead = EOF;
    reader->ended = false;
    int c = 0;
    // Capacity is tested first, so a full head does not cost the file a byte.
    while (reader->head_length < dos_text_head_capacity && (c = std::getc(file)) != EOF)
        reader->head[reader->head_length++] = static_cast<unsigned char>(c);
}

int dos_byte_get(DosTextReader *reader)
{
    if (reader->read_ahead != EOF) {
        const int c = reader->read_ahead;
        reader->read_ahead = EOF;
        return c;
    }
    if (reader->head_at < reader->head_length)
        return reader->head[reader->head_at++];
    return std::getc(reader->file);
}

int dos_text_get(DosTextReader *reader)
{
    if (reader->ended)
        return EOF;
    int c = dos_byte_get(reader);
    // A CR ends a line by itself (old Mac text) or with the LF after it (DOS).
    if (c == carriage_return) {
        const int next = dos_byte_get(reader);
        // CR CR LF gives two LFs: the second CR waits here and then pairs with the LF.
        if (next != line_feed)
            reader->read_ahead = next;
        c = line_feed;
    }
    if (c == EOF || c == end_of_file_mark) {
        reader->ended = true;
        return EOF;
    }
    return c;
}
