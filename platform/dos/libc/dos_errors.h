// Words for why a DOS call failed, as the reason in a message.
#pragma once

#include <cstdint>

// Not a DOS code: a write that wrote fewer bytes than asked (AX < CX), which
// is how DOS answers when the disk is full.
constexpr std::uint16_t dos_error_short_write = 0xFFFF;
// Not a DOS code either: a path too long for the program to add a name to it.
constexpr std::uint16_t dos_error_path_too_long = 0xFFFE;
// Nor this: a name that opened as a character device (CON, NUL, AUX...).
constexpr std::uint16_t dos_error_device = 0xFFFD;

constexpr std::uint16_t dos_error_file_not_found = 0x02;
constexpr std::uint16_t dos_error_path_not_found = 0x03;
constexpr std::uint16_t dos_error_access_denied = 0x05;
constexpr std::uint16_t dos_error_file_exists = 0x50;

// The reason for a DOS error code ("file not found", "the disk is
// write-protected", "the disk is full"; "DOS error 1Fh" for one without
// words). The text of an unknown code lasts until the next call.
const char *dos_error_text(std::uint16_t error);

// The reason for an error met opening or reading the named file.
const char *dos_file_error_text(const char *name, std::uint16_t error);

// The reason for an error met creating or writing the named file: on a drive
// that can never be written (a CD-ROM drive) that, whatever the code says
// (DOSBox answers "file not found" there), and for "file not found" itself,
// which a create meets only in a folder that takes no new file.
const char *dos_create_error_text(const char *name, std::uint16_t error);

// True when the name opens as a character device (NUL, CON, PRN, AUX...),
// not a file.
bool dos_names_device(const char *name);
