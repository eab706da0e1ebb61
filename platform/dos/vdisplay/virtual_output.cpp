/*
 * Answers the display control calls of up to two outputs, each an EEPROM part on its own cell
 * array behind its own bus decoder. The image goes into output_cells first, then output_load
 * builds part and bus over it, and from then on output_serve handles the calls. One port at a time
 * is under control, shared by both outputs.
 */
#include "virtual_output.h"

#include <new>

#include "display_eeprom.h"
#include "emulated_output.h"
#include "i2c_bus_decoder.h"
#include "pit_clock.h"

namespace {

constexpr std::uint8_t capability_bits = 0x0F;

// One output: its EEPROM's cells, the part on them and the bus in front of
// it, made in place.
struct Output {
    alignas(DisplayEeprom) unsigned char part_storage[sizeof(DisplayEeprom)];
    alignas(I2cBusDecoder) unsigned char bus_storage[sizeof(I2cBusDecoder)];
    DisplayEeprom *part = nullptr;
    I2cBusDecoder *bus = nullptr;
    std::uint8_t cells[output_capacity];
};

PitClock clock;
Output outputs[virtual_outputs];
unsigned outputs_loaded = 0; // outputs 0 to outputs_loaded - 1 hold an EEPROM
int controlled = -1;         // the port under control, or -1

// The line calls act on the bus of the output under control.
void line_call(SciRequest &regs)
{
    // The sign test comes first, so that -1 is never cast to unsigned and matched against CX.
    const bool named = controlled >= 0 && regs.cx == static_cast<unsigned>(controlled);
    if (!emulated_line_call(named ? outputs[regs.cx].bus : nullptr, regs)) {
        regs.ax = sci_failure;
        return;
    }
    // Reached only after the call succeeded, so a failed end leaves control as it was.
    if (regs.bx == sci_end_control)
        controlled = -1;
    regs.ax = sci_success;
}

void begin_control(SciRequest &regs)
{
    if (regs.cx >= outputs_loaded) {
        regs.ax = sci_failure;
        return;
    }
    // Replaces a port already under control, without an end call in between.
    controlled = regs.cx;
    regs.ax = sci_success;
}

} // namespace

bool output_size_fits(unsigned size)
{
    return size <= output_capacity && Eeprom24c02::valid_size(size);
}

std::span<std::uint8_t> output_cells(unsigned output)
{
    if (output >= virtual_outputs)
        return {};
    return outputs[output].cells;
}

void output_load(unsigned output, unsigned size, std::uint16_t unsteady)
{
    if (output >= virtual_outputs || !output_size_fits(size))
        return;
    Output &o = outputs[output];
    // The part must exist before the bus, which is given its address.
    o.part = new (o.part_storage) DisplayEeprom(o.cells, size, clock);
    // no_unsteady_byte (65535) is above the largest size (8192), so it fails this test and needs
    // no case of its own.
    if (unsteady < size)
        o.part->eeprom().set_unsteady_byte(unsteady);
    o.bus = new (o.bus_storage) I2cBusDecoder(o.part);
    if (outputs_loaded < output + 1)
        outputs_loaded = output + 1;
    // A load of either output drops control, so the client has to begin again.
    controlled = -1;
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
        // With both outputs loaded DX is 1; the zero case keeps the unsigned subtraction from
        // wrapping.
        regs.dx = static_cast<std::uint16_t>(outputs_loaded > 0 ? outputs_loaded - 1 : 0);
    } else if (regs.bx == sci_begin_control) {
        begin_control(regs);
    } else {
        regs.ax = sci_failure;
    }
}

std::span<const std::uint8_t> output_contents(unsigned output)
{
    if (output >= virtual_outputs || outputs[output].part == nullptr)
        return {};
    return outputs[output].part->eeprom().contents();
}
