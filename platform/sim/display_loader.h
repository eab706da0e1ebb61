// Reading a display description (JSON) into a DisplayConfig.
//
// Every field is optional. Rules beyond the field list:
// - unknown fields are refused, except "comment" (any value) in the top
//   object, in "capabilities" and in each output, which is kept and ignored;
// - "outputs" left out gives the built-in display's outputs 0 and 1; an
//   empty list gives a display with no output at all;
// - an output's "port" defaults to its position in the list; ports are
//   integers from 0 to 65535 and each may be listed only once;
// - an output without "eeprom" holds an erased 256-byte part (all FFh);
//   "eeprom" holds 128 or 256 bytes, or whole 256-byte segments up to
//   32 KiB (a part with a segment pointer);
// - "write_protect_from" and "unsteady_byte" are offsets of the output's
//   part ("write_protect_from" up to 255 on a 128-byte part too);
// - "capabilities.dx" defaults to the highest port listed (0 for none);
// - "call_log" and "trace" are non-empty file names, relative ones taken
//   from the description's folder, and may not name the same file;
// - a name given twice in one object (anywhere, comments included) is
//   refused;
// - a description larger than display_max_bytes, or with objects and lists
//   nested more than display_max_nesting levels deep, is refused.
// Every fault is one line: control characters in a name or value that it
// shows are escaped.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "display_config.h"

// Limits of a description.
constexpr std::size_t display_max_bytes = std::size_t{4} << 20;
constexpr int display_max_nesting = 64;

struct LoadedDisplay {
    DisplayConfig config;
    nlohmann::ordered_json document; // the description as read
    bool outputs_listed = false;     // "outputs" was in the description
    bool regular_file = false;       // read from a regular file, which a save may replace
};

// Parses a description. Returns an empty string, or the fault in one line.
std::string parse_display_description(std::string_view text, const std::filesystem::path &base_dir,
                                      LoadedDisplay &loaded);

// Reads and parses the file; relative paths are taken from its folder. A
// FIFO, a terminal or another device is read as well, and marked as no
// regular file.
std::string load_display_file(const std::string &path, LoadedDisplay &loaded);
