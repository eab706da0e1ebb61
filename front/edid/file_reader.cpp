#include "edid/file_reader.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "edid/dos_text_reader.h"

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

// Entry i of the blocks, counted through them one after another.
void store(EdidBlock *blocks, long i, int value)
{
    blocks[i / edid_block_length].entries[i % edid_block_length] = value;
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

// Reads up to count words into the blocks and fills the report. The words
// after them are read only to find one that is not a byte: a file's every
// word must be one.
void read_words(DosTextReader *reader, EdidBlock *blocks, int count, EdidFileReport *report)
{
    report->tokens_read = 0;
    report->first_bad_token = -1;
    report->file_length = 0;
    for (long i = 0; i < count || report->first_bad_token < 0; ++i) {
        char kept[3];
        const std::size_t length = next_word(reader, kept);
        if (length == 0)
            return;
        std::int32_t value = 0;
        const bool byte = edid_word_value(kept, length, &value);
        if (!byte && report->first_bad_token < 0)
            report->first_bad_token = i;
        if (i < count) {
            store(blocks, i, value);
            report->tokens_read = i + 1;
        }
    }
}

EdidFileStatus read_text(DosTextReader *reader, EdidBlock *blocks, int count, EdidFileReport *report)
{
    read_words(reader, blocks, count, report);
    // A name that opens but cannot be read (a folder, an I/O error) is as
    // unreadable as one that does not open.
    if (std::ferror(reader->file) != 0)
        return edid_file_cannot_open;
    return report->tokens_read == count ? edid_file_ok : edid_file_short;
}

} // namespace

EdidFileStatus edid_read_text(std::FILE *file, EdidBlock *blocks, int count, EdidFileReport *report)
{
    DosTextReader reader;
    dos_text_open(&reader, file);
    return read_text(&reader, blocks, count, report);
}

EdidFileStatus edid_load_file(const char *file_name, EdidBlock *block, EdidFileReport *report)
{
    std::FILE *file = std::fopen(file_name, "rb");
    if (file == nullptr)
        return edid_file_cannot_open;
    const EdidFileStatus status = edid_read_text(file, block, edid_block_length, report);
    std::fclose(file);
    return status;
}

namespace {

// UTF-32 big-endian and little-endian, then UTF-16: the byte order mark
// (U+FEFF) of each. UTF-32's little-endian mark begins with UTF-16's.
const unsigned char byte_order_marks[4][4] = {
    {0x00, 0x00, 0xFE, 0xFF}, {0xFF, 0xFE, 0x00, 0x00}, {0xFE, 0xFF}, {0xFF, 0xFE}};

// Whether the head is text in encoding k of the four above: its byte order
// mark, or units that each hold a printable ASCII character or white space
// (two of them at least).
bool is_wide_text(const DosTextReader *head, int k)
{
    const int width = k < 2 ? 4 : 2;
    const int low = k % 2 == 0 ? width - 1 : 0; // the place of a unit's low byte
    const int length = head->head_length - head->head_length % width;
    bool mark = length >= width;
    bool text = length >= 2 * width;
    for (int i = 0; i < length; ++i) {
        const int c = head->head[i];
        mark = mark && (i >= width || c == byte_order_marks[k][i]);
        const bool ascii = (c >= 0x20 && c <= 0x7E) || (c >= 0x09 && c <= 0x0D);
        text = text && (i % width == low ? ascii : c == 0);
    }
    return mark || text;
}

EdidFileStatus wide_text_status(const DosTextReader *head)
{
    for (int k = 0; k < 4; ++k) {
        if (is_wide_text(head, k))
            return k < 2 ? edid_file_utf32 : edid_file_utf16;
    }
    return edid_file_ok;
}

// The bytes themselves. The file's length is counted to the end (up to the
// limit): a binary EDID is whole blocks, and anything else is some other
// file that happens to begin with 00h. Unless named .bin, a file of NUL
// bytes, hexadecimal digits and white space, digits among them, is text.
EdidFileStatus read_binary(DosTextReader *reader, bool named_binary, EdidBlock *blocks, int count,
                           EdidFileReport *report)
{
    report->tokens_read = 0;
    report->first_bad_token = -1;
    long length = 0;
    bool digits = false;
    bool text = !named_binary;
    int c = 0;
    while (length <= edid_binary_file_limit && (c = dos_byte_get(reader)) != EOF) {
        if (report->tokens_read < count)
            store(blocks, report->tokens_read++, c);
        const bool digit = std::isxdigit(c) != 0;
        digits = digits || digit;
        text = text && (digit || c == 0 || is_white(c));
        ++length;
    }
    if (std::ferror(reader->file) != 0)
        return edid_file_cannot_open;
    if (text && digits)
        return edid_file_nul_text;
    report->file_length = length > edid_binary_file_limit ? -1 : length;
    // Too short to be a block is the short file of any form.
    if (length > edid_binary_file_limit || (length > edid_block_length && length % edid_block_length != 0))
        return edid_file_not_blocks;
    return report->tokens_read == count ? edid_file_ok : edid_file_short;
}

} // namespace

EdidFileStatus edid_load_binary_file(const char *file_name, EdidBlock *blocks, int count, EdidFileReport *report)
{
    std::FILE *file = std::fopen(file_name, "rb");
    if (file == nullptr)
        return edid_file_cannot_open;
    DosTextReader reader;
    dos_text_open(&reader, file);
    const EdidFileStatus status = read_binary(&reader, true, blocks, count, report);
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

namespace {

EdidFileStatus load_opened(std::FILE *file, const char *file_name, EdidBlock *blocks, int count,
                           EdidFileReport *report)
{
    DosTextReader reader;
    dos_text_open(&reader, file);
    if (std::ferror(file) != 0)
        return edid_file_cannot_open;
    const EdidFileStatus wide = wide_text_status(&reader);
    if (wide != edid_file_ok)
        return wide;
    const bool named_binary = edid_name_is_binary(file_name);
    if (!named_binary && (reader.head_length == 0 || reader.head[0] != 0x00))
        return read_text(&reader, blocks, count, report);
    return read_binary(&reader, named_binary, blocks, count, report);
}

} // namespace

EdidFileStatus edid_load_any_file(const char *file_name, EdidBlock *blocks, int count, EdidFileReport *report)
{
    std::FILE *file = std::fopen(file_name, "rb");
    if (file == nullptr)
        return edid_file_cannot_open;
    const EdidFileStatus status = load_opened(file, file_name, blocks, count, report);
    std::fclose(file);
    return status;
}
