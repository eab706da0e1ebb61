// The resident part of VDISPLAY: its hooks of int 10h (the serial control
// calls, AX = 4F15h with BL = 10h to 14h or 16h; every other call goes on to
// the handler before) and int 2Fh (multiplex number DEh, through which later
// runs of VDISPLAY find the resident copy, load it and save it).
#pragma once

#include <cstdint>
#include <span>

constexpr std::uint8_t multiplex_number = 0xDE;
constexpr std::uint16_t resident_signature = 0x5644; // "VD"

enum MultiplexFunction : std::uint8_t {
    multiplex_install_check = 0x00, // AL = FFh, BX = signature, CX = resident segment
    multiplex_load = 0x01,          // DS:SI the image, CX its size, DX the output, BX the unsteady
                                    // byte (FFFFh: none); AX = 0 on success
    multiplex_save = 0x02,          // ES:DI room for output_capacity bytes, DX the output (0 here);
                                    // CX = the size stored
};

// Points int 10h and int 2Fh at this copy of the program.
void resident_install();

// The segment of a resident copy, or 0 when none is installed.
std::uint16_t resident_segment();

// Loads an image onto an output (0 or 1) of the resident copy, with its
// unsteady byte (no_unsteady_byte: none); 0 on success.
int resident_load(unsigned output, std::span<const std::uint8_t> image, std::uint16_t unsteady);

// Copies the resident EEPROM into bytes (room for output_capacity); returns
// its size.
unsigned resident_save(std::uint8_t *bytes);
