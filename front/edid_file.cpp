#include "edid_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "dos_text_reader.h"

std::int32_t edid_token_value(char first, char second)
{
    const char token[3] = {first, second, '\0'};
    return static_cast<std::int32_t>(std::strtol(token, nullptr, 16));
}

namespace {

void skip_white_space(DosTextReader *reader)
{
    int c = dos_text_get(reader);
    while (c != EOF && std::isspace(c))
        c = dos_text_get(reader);
    dos_text_unget(reader, c);
}

// Reads the tokens; returns the number of whole tokens found (128 when full).
long read_tokens(DosTextReader *reader, EdidBlock *block)
{
    for (int i = 0; i < edid_block_length; ++i) {
        const int first = dos_text_get(reader);
        const int second = first == EOF ? EOF : dos_text_get(reader);
        if (second == EOF)
            return i;
        skip_white_space(reader);
        block->entries[i] = edid_token_value(static_cast<char>(first), static_cast<char>(second));
    }
    return edid_block_length;
}

} // namespace

int edid_load_file(const char *file_name, EdidBlock *block, long *tokens_read)
{
    std::FILE *file = std::fopen(file_name, "rb");
    if (file == nullptr)
        return edid_file_cannot_open;
    DosTextReader reader = dos_text_open(file);
    *tokens_read = read_tokens(&reader, block);
    // A name that opens but cannot be read (a folder, an I/O error) is as
    // unreadable as one that does not open.
    const bool read_failed = std::ferror(file) != 0;
    std::fclose(file);
    if (read_failed)
        return edid_file_cannot_open;
    return *tokens_read == edid_block_length ? edid_file_ok : edid_file_short;
}
