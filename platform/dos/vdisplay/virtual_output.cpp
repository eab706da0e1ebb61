#include "virtual_output.h"

#include <new>

#include "eeprom_24c02.h"
#include "emulated_output.h"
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

// The line calls act on output 0's bus once control of it is taken.
void line_call(SciRequest &regs)
{
    const bool named = bus != nullptr && controlled && regs.cx == only_port;
    if (!emulated_line_call(named ? bus : nullptr, regs)) {
        regs.ax = sci_failure;
        return;
    }
    if (regs.bx == sci_end_control)
        controlled = false;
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
    if (is_emulated_line_call(regs.bx)) {
        line_call(regs);
    } else if (regs.bx == sci_report_capabilities) {
        regs.ax = sci_success;
        regs.bx = capability_bits;
        regs.dx = only_port;
    } else if (regs.bx == sci_begin_control) {
        begin_control(regs);
    } else {
        regs.ax = sci_failure;
    }
}

std::span<const std::uint8_t> output_contents()
{
    if (eeprom == nullptr)
        return {};
    return eeprom->contents();
}
