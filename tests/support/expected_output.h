// Texts the program prints, built the way a reader of its output sees them.
#pragma once

#include <cstdio>
#include <string>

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
