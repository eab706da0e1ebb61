// The serial control rules of an emulated output, the same for every service
// that puts an output's lines on an I2C bus decoder (the virtual display of
// ddcedid-sim, VDISPLAY.COM and the Linux service): once control of the
// output is taken (11h, each service's own), the line calls act on its bus.
//
//   12h  end control: both lines are released;
//   13h  drive SCL, 14h drive SDA: DX = 0 low, 1 high; any other DX fails;
//   16h  DX = the SDA level on the bus; fails while the byte the device is
//        to send could not be fetched.
//
// A failed call changes no line and no register (the caller sets AX).
#pragma once

#include "i2c_bus_decoder.h"
#include "platform.h"

// Serves one line call (12h to 16h) for the output whose bus is `bus`: the
// bus of the output under control when CX names it, else null, which fails
// the call. Returns true when the call succeeded; after a 12h that succeeded
// the caller ends its control of the output. Defined here, with the bus's
// line changes, so that a service makes each call without calling further.
inline bool emulated_line_call(I2cBusDecoder *bus, SciRequest &regs);

// The calls that make most of a run, a line driven (13h, 14h) or sampled
// (16h) on the bus under control, served whole: AX is set to success first,
// so that the bus's line change comes last and a service can make it its
// own last step. False, and nothing changed, for every other call and for a
// call that fails: the service then serves it in full.
inline bool emulated_line_step(I2cBusDecoder *bus, SciRequest &regs)
{
    if (bus == nullptr)
        return false;
    // Tests in the order of how often the calls come, without a jump table.
    if (regs.bx == sci_write_scl || regs.bx == sci_write_sda) {
        if (regs.dx > 1)
            return false;
        regs.ax = sci_success;
        if (regs.bx == sci_write_scl)
            bus->set_scl(regs.dx != 0);
        else
            bus->set_sda(regs.dx != 0);
        return true;
    }
    if (regs.bx != sci_read_sda || bus->sample_fails())
        return false;
    regs.dx = bus->sda() ? 1 : 0;
    regs.ax = sci_success;
    return true;
}

inline bool emulated_line_call(I2cBusDecoder *bus, SciRequest &regs)
{
    if (bus == nullptr)
        return false;
    if (emulated_line_step(bus, regs))
        return true;
    if (regs.bx == sci_end_control) {
        bus->set_scl(true);
        bus->set_sda(true);
        return true;
    }
    return false;
}

// Whether the subfunction is one of the line calls above.
bool is_emulated_line_call(std::uint16_t subfunction);
