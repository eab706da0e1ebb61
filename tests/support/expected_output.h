// Texts the program prints, built the way a reader of its output sees them.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

// The EDID header at offsets 0 to 7.
inline constexpr std::array<std::uint8_t, 8> edid_header_bytes = {0x00, 0xFF, 0xFF, 0xFF,
                                                                  0xFF, 0xFF, 0xFF, 0x00};

// What a run prints when reading the block failed.
inline const std::string read_failed_message =
    "failure while performing read edid command, check device attached\n";

// Milliseconds a default run waits: open, pauses, the read command, close.
inline constexpr unsigned default_read_wait_ms = 2597;

// The serial control calls and the milliseconds of waits of reading one
// block again (its priming and block transactions), as a backup does.
inline constexpr long block_read_calls = 5922;
inline constexpr unsigned block_read_wait_ms = 2492;

// The nine lines of the usage text.
std::string usage_text();

// Entries as the dumps and EDID text files hold them: "%02X " each, low 8 bits.
template <class Entries> std::string hex_text(const Entries &entries)
{
    std::string text;
    char token[4];
    for (const auto value : entries) {
        std::snprintf(token, sizeof token, "%02X ", static_cast<unsigned>(value) & 0xFFu);
        text += token;
    }
    return text;
}

template <class Entries> std::string device_dump(const Entries &entries)
{
    return "\nEDID read from device:\n" + hex_text(entries) + "\n";
}

template <class Entries> std::string file_dump(const Entries &entries)
{
    return "\nEDID read from file:\n" + hex_text(entries) + "\n";
}
