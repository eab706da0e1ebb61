// Whether DOS would create a file of exactly the name asked for. DOS keeps
// 8.3 names: it cuts a longer base or extension without a word, reads * and
// ? as patterns, refuses some characters, and opens a device (NUL, CON...)
// under its name in any folder and with any extension.
#pragma once

#include <cstddef>

constexpr std::size_t new_name_most = 80; // with its drive and folders, as DOS takes a path

enum class NameVerdict {
    kept,          // DOS creates exactly this name
    pattern,       // it holds * or ?
    bad_character, // one DOS does not keep in a name (space, + , ; = [ ] and so on)
    no_name,       // no file name: empty, a folder alone, or an extension alone
    cut,           // a part longer than 8.3, or more than one dot: `as` is what DOS makes of it
    device,        // a DOS device: `as` is its name
    device_folder, // a folder of its path is a DOS device: `as` is the device's name
    too_long,      // longer than DOS takes a path
};

struct NameCheck {
    NameVerdict verdict;
    char character;         // the bad character
    char as[new_name_most]; // cut: the name DOS would make; device: the device
};

NameCheck check_new_dos_name(const char *name);
