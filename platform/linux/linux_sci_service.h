// The video BIOS serial control service (4F15h) on Linux.
//
// Outputs are the DRM connectors that publish a DDC bus (connector_discovery.h),
// numbered in their documented order.
// - 10h reports BL = 0Fh (both lines can be driven and read) and DX = the
//   highest output number; it fails when there is no such connector.
// - 11h opens /dev/i2c-N of output CX and binds the EEPROM address 50h;
//   failing to (module not loaded, no permission, another run on the bus, a
//   kernel driver holding 50h) fails the call.
// - 12h to 16h are the line calls of an emulated output (emulated_output.h)
//   on a bus decoder whose device is the SMBus transport; 12h then closes
//   the device.
// Success returns AX = 004Fh; a failure returns AX = 014Fh and changes no
// other register. Line calls before 11h or for another output fail, as does
// any other function or subfunction. Why an OS call failed goes to the error
// log, one line per failure.
//
// With the fast bus the transport polls for the EEPROM's acknowledge (see
// smbus_transport.h); the calls and their results are the same.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "connector_discovery.h"
#include "i2c_bus_decoder.h"
#include "libi2c_device.h"
#include "os_error_log.h"
#include "platform.h"
#include "smbus_transport.h"

class LinuxSciService {
public:
    using Discover = std::function<ConnectorList()>;

    // discover is asked once, on the first call that needs the outputs;
    // drm_folder_name names the folder it reads in error lines.
    LinuxSciService(Discover discover, std::string drm_folder_name, SmbusOpener &opener, OsErrorLog &log);
    ~LinuxSciService();
    LinuxSciService(const LinuxSciService &) = delete;
    LinuxSciService &operator=(const LinuxSciService &) = delete;

    void call(SciRequest *regs);

    // Closes the bus if it is still open.
    void end();

    // Acknowledge polling on this clock from now on (null: off again).
    void use_fast_bus(PollClock *clock);

private:
    struct OpenBus;

    // Every call but a line driven or sampled: AX set from serve. Kept out
    // of line, so that call() saves no register on its way to the bus.
    void answer(SciRequest *regs);
    bool serve(SciRequest &regs);
    bool report_capabilities(SciRequest *regs);
    bool begin_control(std::uint16_t port);
    const ConnectorList &outputs();
    // The bus of the output under control when port names it, else null.
    I2cBusDecoder *decoder_for(std::uint16_t port);
    void close_bus();

    Discover discover_;
    std::string drm_folder_name_;
    SmbusOpener &opener_;
    OsErrorLog &log_;
    std::optional<ConnectorList> outputs_;
    std::unique_ptr<OpenBus> bus_;
    PollClock *poll_clock_ = nullptr;
};
