// The virtual display behind the program's serial control calls, and a
// small API for tests that set one up in-process.
//
// There is one display per process. Until something else is loaded it is
// the built-in display: outputs 0 and 1 (see builtin_edid.h), the real
// clock, no call log, no trace, nothing saved. Tests that need a fresh one
// call reset() or load_json(); tests that need isolation fork.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builtin_edid.h"

namespace virtual_display {

struct BusLevels {
    bool scl;
    bool sda;
};

// Replaces the display by the built-in one (anything loaded before is
// dropped without being saved; its call log and trace are closed).
void reset();

// Replaces the display by the one a description file holds; its EEPROM
// contents are saved back into the file by finish() when they changed.
// The display is locked for this process from before the file is read
// until finish() (see display_lock.h); run_files are the files the run
// itself reads or writes, which the call log and trace may not name.
// Returns "" or the fault (one line, control characters escaped, without
// the file name); on failure the display in place is kept, but no longer
// locked.
std::string load_file(const std::string &path, const std::vector<std::string> &run_files = {});

// The same from JSON text; relative paths are taken from base_dir, and
// nothing is ever saved back.
int load_json(std::string_view text, std::string *fault, const std::string &base_dir = ".");

// Ends the run: flushes and closes the call log and the trace, saves
// changed EEPROM contents, and lets the display go to the next run. Returns
// 0, or 1 after a line on standard error for each file that could not be
// written whole. Only the first call after a load does anything.
int finish();

// The EEPROM contents behind a port; nothing for an unknown port or an
// absent EEPROM.
std::optional<std::vector<std::uint8_t>> eeprom(std::uint16_t port);

// The ports of the display's outputs, ascending.
std::vector<std::uint16_t> ports();

// The levels on a port's lines as the bus has them.
std::optional<BusLevels> bus_levels(std::uint16_t port);

// Microseconds of clock time since the display was loaded.
std::uint64_t clock_us();

// Serial control calls made since the display was loaded.
std::uint64_t call_count();

} // namespace virtual_display
