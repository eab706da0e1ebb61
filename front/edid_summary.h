// What a person needs to tell one monitor from another, taken from the bytes
// of its EDID base block: the manufacturer, product code and serial number of
// the vendor and product identification, the monitor name descriptor and
// whether the checksum holds.
#pragma once

#include <cstddef>
#include <cstdint>

struct EdidSummary {
    bool complete;              // 128 bytes or more were given; nothing else is set otherwise
    char manufacturer[4];       // three letters "A" to "Z", '?' for a code outside them
    std::uint16_t product;      // bytes 10-11, little-endian
    std::uint32_t serial;       // bytes 12-15, little-endian
    bool has_name;              // a monitor name descriptor (FCh) is present
    char name[14];              // its text up to the line feed, trailing blanks dropped
    bool checksum_ok;           // the 128 bytes add up to 0 modulo 256
};

// Summarises the first 128 of the given bytes; fewer than 128 give a summary
// that is not complete.
EdidSummary edid_summarise(const std::uint8_t *bytes, std::size_t length);

// The three letters of the manufacturer ID held in bytes 8 and 9 (big-endian,
// five bits a letter, 1 = 'A'); a letter code of 0 or above 26 gives '?'.
void edid_manufacturer_id(std::uint8_t high, std::uint8_t low, char letters[4]);

// Writes "ZQX model 6419 serial 66051 name \"Quill 19A\" checksum ok", or
// "no EDID" for no bytes, "short EDID of N bytes" for fewer than 128, into
// text (cut to size, always ended).
void edid_summary_text(const std::uint8_t *bytes, std::size_t length, char *text, std::size_t size);

// Room for the longest summary and its end.
constexpr std::size_t edid_summary_size = 96;
