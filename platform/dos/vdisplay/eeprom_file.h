// EEPROM images as VDISPLAY reads and writes them: text files of two-digit
// hexadecimal bytes separated by white space (DOS or Unix line ends).
#pragma once

#include <cstdint>

struct EepromImage {
    std::uint8_t bytes[256];
    unsigned size; // 128 or 256
};

enum EepromFileStatus { eeprom_file_ok, eeprom_file_cannot_open, eeprom_file_bad };

// Reads 128 or 256 bytes; anything else in the file is bad. A file that
// cannot be opened or read leaves its DOS error code in errno.
EepromFileStatus read_eeprom_file(const char *name, EepromImage *image);

// Writes the bytes, sixteen to a line; 0 on success, else errno holds the
// DOS error code (dos_error_short_write for a full disk).
int write_eeprom_file(const char *name, const std::uint8_t *bytes, unsigned size);
