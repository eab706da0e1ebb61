// What the bytes of an EDID base block say, decoded in one place: the -l
// summary line and the -d decode both read it, so the two never disagree.
// The vendor and product identification, the version, the screen size, the
// monitor name and serial text descriptors, the first detailed timing, the
// header, the checksum and the extension count byte.
#pragma once

#include <cstddef>
#include <cstdint>

// The first detailed timing descriptor, when bytes 54 and 55 hold a nonzero
// pixel clock.
struct EdidTiming {
    bool present;
    unsigned width;            // horizontal active pixels
    unsigned height;           // vertical active lines
    unsigned refresh_hz;       // the frame rate, rounded to whole hertz
    std::uint32_t clock_10khz; // the pixel clock in units of 10 kHz
    bool interlaced;
};

struct EdidSummary {
    bool complete;         // 128 bytes or more were given; nothing else is set otherwise
    char manufacturer[4];  // three letters "A" to "Z", '?' for a code outside them
    std::uint16_t product; // bytes 10-11, little-endian
    std::uint32_t serial;  // bytes 12-15, little-endian
    bool has_name;         // a monitor name descriptor (FCh) is present
    char name[14];         // its text up to the line feed, trailing blanks dropped
    bool checksum_ok;      // the 128 bytes add up to 0 modulo 256
    unsigned header_wrong; // bit i set: byte i differs from the EDID header
    unsigned week;         // byte 16
    unsigned year;         // 1990 + byte 17
    unsigned version;      // byte 18
    unsigned revision;     // byte 19
    bool has_serial_text;  // a serial number descriptor (FFh) is present
    char serial_text[14];  // as name
    unsigned width_cm;     // byte 21
    unsigned height_cm;    // byte 22
    EdidTiming timing;
    unsigned extension_count; // byte 126
    // Damage in the fields above: -1, or the first letter (0 to 2) whose
    // five-bit code is 0 or above 26, and that code.
    int manufacturer_bad_letter;
    unsigned manufacturer_bad_code;
    // [0]: -1, or the first byte (0 to 12) of the text, before its line
    // feed, that is not printable ASCII; [1]: that byte.
    int name_bad[2];
    int serial_text_bad[2];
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

// The kind of an extension block as its tag (byte 0) and, for CTA-861, its
// revision (byte 1) say: "CTA-861 revision 3", "DisplayID", "tag 42h".
void edid_extension_kind_text(std::uint8_t tag, std::uint8_t revision, char *text, std::size_t size);

// Room for the longest kind and its end.
constexpr std::size_t edid_extension_kind_size = 24;

// Room for the longest summary and its end.
constexpr std::size_t edid_summary_size = 96;

// The bytes of the 18-byte descriptors at 54, 72, 90 and 108.
constexpr int edid_first_descriptor = 54;
constexpr int edid_descriptor_length = 18;
constexpr int edid_descriptor_count = 4;
constexpr int edid_descriptor_text_offset = 5;
constexpr int edid_descriptor_text_length = 13;
constexpr std::uint8_t edid_name_tag = 0xFC;
constexpr std::uint8_t edid_serial_text_tag = 0xFF;
constexpr std::uint8_t edid_unused_descriptor_tag = 0x10;

// A display descriptor starts with a zero pixel clock (bytes 0 and 1), where
// a detailed timing descriptor has a nonzero one; byte 3 is its tag.
bool edid_is_display_descriptor(const std::uint8_t *descriptor, std::uint8_t tag);

// The index (0 to 3) of the first display descriptor with the tag, or -1.
int edid_find_descriptor(const std::uint8_t *bytes, std::uint8_t tag);
