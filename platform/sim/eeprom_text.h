// The text form of an EEPROM image in a display description: two-digit
// hexadecimal bytes separated by white space.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reads 128 or 256 bytes, or whole 256-byte segments up to 32 KiB (a part
// with a segment pointer). Returns an empty string, or what is wrong.
std::string parse_eeprom_text(std::string_view text, std::vector<std::uint8_t> &bytes);

// Upper-case bytes separated by single blanks: "00 FF FF ...".
std::string format_eeprom_text(std::span<const std::uint8_t> bytes);
