/*
 * Answers serial control calls for a set of simulated outputs. A call that passes the checks of
 * call() is dispatched on BX, and taking control of an output directs the later line calls to its
 * bus, where the EEPROM hangs. Control lasts until it is ended or another output is taken.
 */
#include "serial_control_service.h"

// The members are built in the order of their declaration, which matters here: the part is given a
// pointer into memory, and the bus a pointer to the part. Memory must therefore not be resized
// afterwards. An absent output has no part but still a bus, so its lines can be driven with
// nothing answering.
SimOutput::SimOutput(const OutputConfig &config, const MicrosecondClock &clock)
    : port(config.port), initial_image(config.eeprom), memory(config.eeprom),
      part(config.absent ? nullptr : std::make_unique<DisplayEeprom>(memory.data(), memory.size(), clock)),
      eeprom(part ? &part->eeprom() : nullptr), bus(part.get())
{
    if (eeprom) {
        eeprom->set_write_protect(config.write_protect);
        eeprom->set_protected_from(config.write_protect_from);
        eeprom->set_unsteady_byte(config.unsteady_byte);
        // Widened before the product, so that it is formed in 64 bits; 10 ms becomes 10000.
        eeprom->set_write_cycle_us(static_cast<std::uint64_t>(config.write_cycle_ms) * 1000u);
    }
    bus.set_sda_stuck_low(config.sda_stuck_low);
}

SerialControlService::SerialControlService(const DisplayConfig &config, const MicrosecondClock &clock)
    : capabilities_(config.capabilities), begin_control_fails_(config.begin_control_fails),
      fail_call_(config.fail_call)
{
    // Each output has its own allocation, so pointers to it stay valid while the list grows. The
    // order of the description is kept, and saving relies on it for its indexes.
    for (const OutputConfig &output : config.outputs)
        outputs_.push_back(std::make_unique<SimOutput>(output, clock));
}

const SimOutput *SerialControlService::output(std::uint16_t port) const
{
    return find(port);
}

// The first output with the port wins if two share it.
SimOutput *SerialControlService::find(std::uint16_t port) const
{
    for (const std::unique_ptr<SimOutput> &output : outputs_) {
        if (output->port == port)
            return output.get();
    }
    return nullptr;
}

void SerialControlService::dispatch(SciRequest &regs)
{
    if (is_emulated_line_call(regs.bx))
        line_call(regs);
    else if (regs.bx == sci_report_capabilities)
        report_capabilities(regs);
    else if (regs.bx == sci_begin_control)
        begin_control(regs);
    else
        regs.ax = sci_failure;
}

void SerialControlService::report_capabilities(SciRequest &regs) const
{
    if (capabilities_.fail) {
        regs.ax = sci_failure;
        return;
    }
    regs.ax = sci_success;
    regs.bx = capabilities_.bl;
    if (!capabilities_.keep_dx)
        regs.dx = capabilities_.dx;
}

void SerialControlService::begin_control(SciRequest &regs)
{
    // A failed call leaves the output that was under control before in place.
    SimOutput *output = begin_control_fails_ ? nullptr : find(regs.cx);
    if (output == nullptr) {
        regs.ax = sci_failure;
        return;
    }
    controlled_ = output;
    last_controlled_ = output;
    regs.ax = sci_success;
}

void SerialControlService::line_call(SciRequest &regs)
{
    // A line call that names another port gets no bus, so it cannot move the lines of the
    // controlled one.
    const bool named = controlled_ != nullptr && controlled_->port == regs.cx;
    if (!emulated_line_call(named ? &controlled_->bus : nullptr, regs)) {
        regs.ax = sci_failure;
        return;
    }
    // Control is dropped only after the call has succeeded; last_controlled_ stays, so that the
    // trace can still sample the lines after the end.
    if (regs.bx == sci_end_control)
        controlled_ = nullptr;
    regs.ax = sci_success;
}
