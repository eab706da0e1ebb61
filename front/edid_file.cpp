#include "edid_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos_text_reader.h"

bool edid_word_value(const char *word, std::size_t length, std::int32_t *value)
{
    if (length < 1 || length > 2)
        return false;
    char digits[3] = {};
    for (std::size_t i = 0; i < length; ++i) {
        if (std::isxdigit(static_cast<unsigned char>(word[i])) == 0)
            return false;
        digits[i] = word[i];
    }
    *value = static_cast<std::int32_t>(std::strtol(digits, nullptr, 16));
    return true;
}

namespace {

bool is_white(int c)
{
    return c != EOF && std::isspace(c) != 0;
}

// Skips white space and reads the next word; only its first three
// characters are kept, enough to tell a byte from anything else. Returns
// its length, 0 at the end of the data.
std::size_t next_word(DosTextReader *reader, char (&kept)[3])
{
    int c = dos_text_get(reader);
    while (is_white(c))
        c = dos_text_get(reader);
    std::size_t length = 0;
    while (c != EOF && !is_white(c)) {
        if (length < sizeof kept)
            kept[length] = static_cast<char>(c);
        ++length;
        c = dos_text_get(reader);
    }
    return length;
}

// Reads up to count words into entries and fills the report.
void read_words(DosTextReader *reader, std::int32_t *entries, int count, EdidFileReport *report)
{
    report->tokens_read = 0;
    report->first_bad_token = -1;
    report->file_length = 0;
    for (int i = 0; i < count; ++i) {
        char kept[3];
        const std::size_t length = next_word(reader, kept);
        if (length == 0)
            return;
        entries[i] = 0;
        if (!edid_word_value(kept, length, &entries[i]) && report->first_bad_token < 0)
            report->first_bad_token = i;
        report->tokens_read = i + 1;
    }
}

} // namespace

EdidFileStatus edid_read_text(std::FILE *file, std::int32_t *entries, int count,
                              EdidFileReport *report)
{
    DosTextReader reader = dos_text_open(file);
    read_words(&reader, entries, count, report);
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

bool edid_name_is_binary(const char *name)
{
    const char suffix[] = ".bin";
    const std::size_t length = std::strlen(name);
    const std::size_t suffix_length = sizeof suffix - 1;
    if (length < suffix_length)
        return false;
    const char *end = name + length - suffix_length;
    for (std::size_t i = 0; i < suffix_length; ++i) {
        if (std::tolower(static_cast<unsigned char>(end[i])) != suffix[i])
            return false;
    }
    return true;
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
    else if (first == 0x00 || edid_name_is_binary(file_name))
        status = read_binary(file, entries, count, report);
    else
        status = edid_read_text(file, entries, count, report);
    std::fclose(file);
    return status;
}
