/*
 * Converts between a text of two-digit hexadecimal bytes and an EEPROM image in memory. The reader
 * takes tokens until the text ends, one is malformed or the room overflows, then turns the outcome
 * into a status. After a stream error both directions fetch the error code before closing the
 * file.
 */
#include "eeprom_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "runtime.h"

namespace {

int hex_digit(int c)
{
    if (std::isdigit(c))
        return c - '0';
    if (std::isxdigit(c))
        return std::toupper(c) - 'A' + 10;
    return -1;
}

// The next token of the file: 0 at the end, 1 for a byte, -1 for anything
// that is not two hexadecimal digits.
int next_byte(std::FILE *file, std::uint8_t *byte)
{
    int c = std::getc(file);
    while (c != EOF && std::isspace(c))
        c = std::getc(file);
    if (c == EOF)
        return 0;
    const int high = hex_digit(c);
    const int low = hex_digit(std::getc(file));
    const int after = std::getc(file);
    // The character after the digits is consumed too: 41 and a space make a byte, while 4G and 413
    // are bad.
    if (high < 0 || low < 0 || (after != EOF && !std::isspace(after)))
        return -1;
    *byte = static_cast<std::uint8_t>(high << 4 | low);
    return 1;
}

} // namespace

EepromFileStatus read_eeprom_file(const char *name, std::span<std::uint8_t> room, unsigned *size)
{
    std::FILE *file = std::fopen(name, "r");
    if (file == nullptr)
        return eeprom_file_cannot_open;
    *size = 0;
    std::uint8_t byte = 0;
    int got = 0;
    bool too_large = false;
    // With room for 256 bytes, a file of exactly 256 ends with got at 0; a 257th byte sets
    // too_large and is not stored.
    while (!too_large && (got = next_byte(file, &byte)) == 1) {
        too_large = *size == room.size();
        if (!too_large)
            room[(*size)++] = byte;
    }
    const bool read_failed = std::ferror(file) != 0;
    if (read_failed)
        errno = runtime_error_code(file);
    std::fclose(file);
    if (read_failed)
        return eeprom_file_cannot_open;
    if (got < 0)
        return eeprom_file_bad;
    return too_large ? eeprom_file_too_large : eeprom_file_ok;
}

int write_eeprom_file(const char *name, const std::uint8_t *bytes, unsigned size)
{
    std::FILE *file = std::fopen(name, "wx");
    if (file == nullptr)
        return 1;
    for (unsigned i = 0; i < size; ++i)
        std::fprintf(file, "%02X%s", bytes[i], i % 16 == 15 ? "\n" : " ");
    // Flushing first lets a full disk show in the error flag tested next.
    std::fflush(file);
    const bool write_failed = std::ferror(file) != 0;
    if (write_failed)
        errno = runtime_error_code(file);
    return std::fclose(file) != 0 || write_failed ? 1 : 0;
}
