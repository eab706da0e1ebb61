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

bool edid_token_is_plain(char first, char second)
{
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    const bool blank = std::isspace(static_cast<unsigned char>(second)) != 0;
    return hex(first) && (hex(second) || blank);
}

namespace {

void skip_white_space(DosTextReader *reader)
{
    int c = dos_text_get(reader);
    while (c != EOF && std::isspace(c))
        c = dos_text_get(reader);
    dos_text_unget(reader, c);
}

// Reads up to count tokens into entries and fills the report.
void read_tokens(DosTextReader *reader, std::int32_t *entries, int count, EdidFileReport *report)
{
    report->tokens_read = 0;
    report->first_bad_token = -1;
    for (int i = 0; i < count; ++i) {
        const int first = dos_text_get(reader);
        const int second = first == EOF ? EOF : dos_text_get(reader);
        if (second == EOF)
            return;
        skip_white_space(reader);
        const char a = static_cast<char>(first);
        const char b = static_cast<char>(second);
        entries[i] = edid_token_value(a, b);
        if (report->first_bad_token < 0 && !edid_token_is_plain(a, b))
            report->first_bad_token = i;
        report->tokens_read = i + 1;
    }
}

} // namespace

EdidFileStatus edid_read_text(std::FILE *file, std::int32_t *entries, int count,
                              EdidFileReport *report)
{
    DosTextReader reader = dos_text_open(file);
    read_tokens(&reader, entries, count, report);
    // A name that opens but cannot be read (a folder, an I/O error) is as
    // unreadable as one that does not open.
    if (std::ferror(file) != 0)
        return edid_file_cannot_open;
    return report->tokens_read == count ? edid_file_ok : edid_file_short;
}

EdidFileStatus edid_load_file(const char *file_name, EdidBlock *block, EdidFileReport *report)
{
    std::FILE *file = std::fopen(file_name, "rb");
    if (file == nullptr)
        return edid_file_cannot_open;
    const EdidFileStatus status = edid_read_text(file, block->entries, edid_block_length, report);
    std::fclose(file);
    return status;
}
