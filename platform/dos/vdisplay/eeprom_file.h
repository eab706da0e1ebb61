// EEPROM images as VDISPLAY reads and writes them: text files of two-digit
// hexadecimal bytes separated by white space (DOS or Unix line ends).
#pragma once

#include <cstdint>
#include <span>

enum EepromFileStatus { eeprom_file_ok, eeprom_file_cannot_open, eeprom_file_bad, eeprom_file_too_large };

// Reads the file's bytes into room and their count into *size; more bytes
// than room holds are too large (nothing after them is read), anything in
// the file that is not a byte is bad. Whether the count suits an EEPROM is
// the caller's to judge. A file that cannot be opened or read leaves its
// DOS error code in errno.
EepromFileStatus read_eeprom_file(const char *name, std::span<std::uint8_t> room, unsigned *size);

// Writes the bytes, sixteen to a line; 0 on success, else errno holds the
// DOS error code (dos_error_short_write for a full disk).
int write_eeprom_file(const char *name, const std::uint8_t *bytes, unsigned size);
