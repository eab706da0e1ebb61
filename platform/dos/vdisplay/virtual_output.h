// Outputs 0 and 1 of the resident virtual display: the serial control service
// of the virtual display (the same rules as ddcedid-sim's) with a 24C02
// behind the bus decoder of each output loaded, clocked by the interval timer.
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

// Puts a new EEPROM with these 128 or 256 bytes on the output (0 or 1),
// lines released and no control taken.
void output_load(unsigned output, std::span<const std::uint8_t> image);

// Serves one call in place.
void output_serve(SciRequest &regs);

// The output's EEPROM bytes as they stand (none when it holds no EEPROM).
std::span<const std::uint8_t> output_contents(unsigned output);
