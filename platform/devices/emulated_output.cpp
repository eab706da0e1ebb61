#include "emulated_output.h"

namespace {

bool drive_line(I2cBusDecoder *bus, const SciRequest &regs)
{
    if (regs.dx > 1)
        return false;
    if (regs.bx == sci_write_scl)
        bus->set_scl(regs.dx != 0);
    else
        bus->set_sda(regs.dx != 0);
    return true;
}

bool sample_sda(I2cBusDecoder *bus, SciRequest &regs)
{
    if (bus->sample_fails())
        return false;
    regs.dx = bus->sda() ? 1 : 0;
    return true;
}

} // namespace

bool is_emulated_line_call(std::uint16_t subfunction)
{
    return subfunction == sci_end_control || subfunction == sci_write_scl || subfunction == sci_write_sda ||
           subfunction == sci_read_sda;
}

bool emulated_line_call(I2cBusDecoder *bus, SciRequest &regs)
{
    if (bus == nullptr)
        return false;
    switch (regs.bx) {
    case sci_end_control:
        bus->set_scl(true);
        bus->set_sda(true);
        return true;
    case sci_write_scl:
    case sci_write_sda: return drive_line(bus, regs);
    case sci_read_sda: return sample_sda(bus, regs);
    default: return false;
    }
}
