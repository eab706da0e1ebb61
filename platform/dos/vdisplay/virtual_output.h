// Outputs 0 and 1 of the resident virtual display: the serial control service
// of the virtual display (the same rules as ddcedid-sim's) with a display
// EEPROM (a 24C02, and the segment pointer of a part larger than 256 bytes)
// behind the bus decoder of each output loaded, clocked by the interval
// timer.
//
// AX comes back 004Fh on success and 014Fh on failure; a failed call changes
// no line and no register but AX. 10h reports BL = 0Fh and DX = the highest
// output loaded; 11h begins control of an output loaded and 12h ends it;
// 13h and 14h drive SCL and SDA (DX 0 or 1); 16h returns the SDA level in
// DX. Line calls fail before 11h and for a port other than the one under
// control; any other BX fails.
#pragma once

#include <cstdint>
#include <span>

#include "platform.h"

constexpr unsigned virtual_outputs = 2;

// The most bytes an output's EEPROM holds: 32 segments of 256 bytes. Both
// outputs' cells stay resident, and the .COM program's one 64 KB segment
// has no room for two of 16 KiB beside its code, data and stack.
constexpr unsigned output_capacity = 8192;

// No unsteady byte on an output.
constexpr std::uint16_t no_unsteady_byte = 0xFFFF;

// Whether an output's EEPROM may hold this many bytes: 128, 256, or whole
// segments of 256 up to output_capacity.
bool output_size_fits(unsigned size);

// The cells of an output's EEPROM (output_capacity bytes), where an image
// is put before output_load makes the part on them.
std::span<std::uint8_t> output_cells(unsigned output);

// Puts a new EEPROM on the output (0 or 1) holding the first `size` bytes
// of its cells (a size output_size_fits takes), lines released and no
// control taken. The byte at `unsteady` (below size, or no_unsteady_byte)
// reads with bit 0 inverted after its first read.
void output_load(unsigned output, unsigned size, std::uint16_t unsteady);

// Serves one call in place.
void output_serve(SciRequest &regs);

// The output's EEPROM bytes as they stand (none when it holds no EEPROM).
std::span<const std::uint8_t> output_contents(unsigned output);
