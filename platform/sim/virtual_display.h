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
// Returns 0, or nonzero with the fault in *fault (without the file name);
// on failure the display in place is kept.
int load_file(const std::string &path, std::string *fault);

// The same from JSON text; relative paths are taken from base_dir, and
// nothing is ever saved back.
int load_json(std::string_view text, std::string *fault, const std::string &base_dir = ".");

// Ends the run: flushes and closes the call log and the trace, and saves
// changed EEPROM contents. Only the first call after a load does anything.
void finish();

// The EEPROM contents behind a port; nothing for an unknown port or an
// absent EEPROM.
std::optional<std::vector<std::uint8_t>> eeprom(std::uint16_t port);

// The levels on a port's lines as the bus has them.
std::optional<BusLevels> bus_levels(std::uint16_t port);

// Microseconds of clock time since the display was loaded.
std::uint64_t clock_us();

// Serial control calls made since the display was loaded.
std::uint64_t call_count();

} // namespace virtual_display
