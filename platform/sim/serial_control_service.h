// The video BIOS serial control service (int 10h, AX = 4F15h) of a virtual
// display, with a bus and, unless absent, an EEPROM behind each output.
//
// AX comes back 004Fh on success and 014Fh on failure; a failed call
// changes no line and no register but AX. Subfunctions:
//   10h  capabilities: BL = capability bits, DX = highest output number
//        (or DX left as passed in); CX left alone;
//   11h  begin control of the output in CX (fails for an unknown output);
//   12h to 16h  the line calls of an emulated output (emulated_output.h) on
//        the output under control; they fail before 11h and for a port
//        other than that one.
// Any other AX or BX fails.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "display_config.h"
#include "display_eeprom.h"
#include "emulated_output.h"
#include "i2c_bus_decoder.h"
#include "platform.h"
#include "sim_clock.h"

// One display output: its two lines and what hangs on them.
struct SimOutput {
    SimOutput(const OutputConfig &config, const MicrosecondClock &clock);

    std::uint16_t port;
    std::vector<std::uint8_t> initial_image;
    std::vector<std::uint8_t> memory;    // the EEPROM's cells
    std::unique_ptr<DisplayEeprom> part; // null when absent
    Eeprom24c02 *eeprom;                 // the part's EEPROM, null when absent
    I2cBusDecoder bus;
};

class SerialControlService {
public:
    SerialControlService(const DisplayConfig &config, const MicrosecondClock &clock);

    // Serves one call in place.
    void call(SciRequest &regs)
    {
        ++calls_;
        if (calls_ == fail_call_ || regs.ax != sci_function)
            regs.ax = sci_failure;
        else
            dispatch(regs);
    }

    std::uint64_t calls() const { return calls_; }

    // The output most recently taken under control (null before any);
    // it stays after control ends.
    const SimOutput *last_controlled() const { return last_controlled_; }

    const SimOutput *output(std::uint16_t port) const;
    std::span<const std::unique_ptr<SimOutput>> outputs() const { return outputs_; }

private:
    void dispatch(SciRequest &regs);
    void report_capabilities(SciRequest &regs) const;
    void begin_control(SciRequest &regs);
    void line_call(SciRequest &regs);
    SimOutput *find(std::uint16_t port) const;

    CapabilityConfig capabilities_;
    bool begin_control_fails_;
    std::uint64_t fail_call_;
    std::uint64_t calls_ = 0;
    std::vector<std::unique_ptr<SimOutput>> outputs_;
    SimOutput *controlled_ = nullptr;
    SimOutput *last_controlled_ = nullptr;
};
