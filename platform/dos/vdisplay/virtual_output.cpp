#include "virtual_output.h"

#include <new>

#include "eeprom_24c02.h"
#include "i2c_bus_decoder.h"
#include "pit_clock.h"

namespace {

constexpr std::uint16_t only_port = 0;
constexpr std::uint8_t capability_bits = 0x0F;

PitClock clock;
alignas(Eeprom24c02) unsigned char eeprom_storage[sizeof(Eeprom24c02)];
alignas(I2cBusDecoder) unsigned char bus_storage[sizeof(I2cBusDecoder)];
Eeprom24c02 *eeprom = nullptr;
I2cBusDecoder *bus = nullptr;
bool controlled = false;

bool may_drive(const SciRequest &regs)
{
    return bus != nullptr && controlled && regs.cx == only_port;
}

void write_line(SciRequest &regs, bool clock_line)
{
    if (!may_drive(regs) || regs.dx > 1) {
        regs.ax = sci_failure;
        return;
    }
    if (clock_line)
        bus->set_scl(regs.dx != 0);
    else
        bus->set_sda(regs.dx != 0);
    regs.ax = sci_success;
}

void read_sda(SciRequest &regs)
{
    if (!may_drive(regs) || bus->sample_fails()) {
        regs.ax = sci_failure;
        return;
    }
    regs.dx = bus->sda() ? 1 : 0;
    regs.ax = sci_success;
}

void begin_control(SciRequest &regs)
{
    if (bus == nullptr || regs.cx != only_port) {
        regs.ax = sci_failure;
        return;
    }
    controlled = true;
    regs.ax = sci_success;
}

void end_control(SciRequest &regs)
{
    if (!may_drive(regs)) {
        regs.ax = sci_failure;
        return;
    }
    bus->set_scl(true);
    bus->set_sda(true);
    controlled = false;
    regs.ax = sci_success;
}

} // namespace

void output_load(std::span<const std::uint8_t> image)
{
    eeprom = new (eeprom_storage) Eeprom24c02(image, clock);
    bus = new (bus_storage) I2cBusDecoder(eeprom);
    controlled = false;
}

void output_serve(SciRequest &regs)
{
    if (regs.ax != sci_function) {
        regs.ax = sci_failure;
        return;
    }
    switch (regs.bx) {
    case sci_report_capabilities:
        regs.ax = sci_success;
        regs.bx = capability_bits;
        regs.dx = only_port;
        break;
    case sci_begin_control:
        begin_control(regs);
        break;
    case sci_end_control:
        end_control(regs);
        break;
    case sci_write_scl:
        write_line(regs, true);
        break;
    case sci_write_sda:
        write_line(regs, false);
        break;
    case sci_read_sda:
        read_sda(regs);
        break;
    default:
        regs.ax = sci_failure;
        break;
    }
}

std::span<const std::uint8_t> output_contents()
{
    if (eeprom == nullptr)
        return {};
    return eeprom->contents();
}
