// Output 0 of the resident virtual display: the serial control service of
// the virtual display (the same rules as ddcedid-sim's) with a 24C02 behind
// the bus decoder, clocked by the interval timer.
//
// AX comes back 004Fh on success and 014Fh on failure; a failed call changes
// no line and no register but AX. 10h reports BL = 0Fh, DX = 0 (only output
// 0); 11h begins and 12h ends control of output 0; 13h and 14h drive SCL
// and SDA (DX 0 or 1); 16h returns the SDA level in DX. Line calls fail
// before 11h and for a port other than 0; any other BX fails.
#pragma once

#include <cstdint>
#include <span>

#include "platform.h"

// Puts a new EEPROM with these 128 or 256 bytes on output 0, lines released
// and no control taken.
void output_load(std::span<const std::uint8_t> image);

// Serves one call in place.
void output_serve(SciRequest &regs);

// The EEPROM's bytes as they stand.
std::span<const std::uint8_t> output_contents();
