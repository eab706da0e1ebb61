#include "edid_any_file.h"

#include <cstdio>

namespace {

// The bytes themselves. The file's length is counted to the end (up to the
// limit): a binary EDID is whole blocks, and anything else is some other
// file that happens to begin with 00h.
EdidFileStatus read_binary(std::FILE *file, std::int32_t *entries, int count,
                           EdidFileReport *report)
{
    report->tokens_read = 0;
    report->first_bad_token = -1;
    long length = 0;
    int c = 0;
    while (length <= edid_binary_file_limit && (c = std::getc(file)) != EOF) {
        if (report->tokens_read < count)
            entries[report->tokens_read++] = c;
        ++length;
    }
    if (std::ferror(file) != 0)
        return edid_file_cannot_open;
    report->file_length = length > edid_binary_file_limit ? -1 : length;
    // Too short to be a block is the short file of any form.
    if (length > edid_binary_file_limit || (length > edid_block_length && length % edid_block_length != 0))
        return edid_file_not_blocks;
    return report->tokens_read == count ? edid_file_ok : edid_file_short;
}

} // namespace

EdidFileStatus edid_load_binary_file(const char *file_name, std::int32_t *entries, int count,
                                     EdidFileReport *report)
{
    std::FILE *file = std::fopen(file_name, "rb");
    if (file == nullptr)
        return edid_file_cannot_open;
    const EdidFileStatus status = read_binary(file, entries, count, report);
    std::fclose(file);
    return status;
}

EdidFileStatus edid_load_any_file(const char *file_name, std::int32_t *entries, int count,
                                  EdidFileReport *report)
{
    std::FILE *file = std::fopen(file_name, "rb");
    if (file == nullptr)
        return edid_file_cannot_open;
    const int first = std::getc(file);
    EdidFileStatus status;
    if (first != EOF && std::ungetc(first, file) == EOF)
        status = edid_file_cannot_open;
    else if (first == 0x00)
        status = read_binary(file, entries, count, report);
    else
        status = edid_read_text(file, entries, count, report);
    std::fclose(file);
    return status;
}
