// The platform seam on Linux: serial control calls served from the machine's
// DRM connectors through i2c-dev, and waits on the real clock.
//
// The kernel's adapter clocks every transfer itself, so the waits between
// line calls pace nothing on the wire: each wait is added to the run's
// deadline, and the program blocks only before its next transfer, the close
// of the bus and its end (paced_device.h), until the deadline has passed. On
// the fast bus no wait is kept at all, and the EEPROM's write cycle is
// awaited by acknowledge polling in the transport.

#include <chrono>
#include <cstdio>
#include <thread>

#include "address_in_use.h"
#include "connector_discovery.h"
#include "console.h"
#include "kernel_edid_override.h"
#include "libi2c_device.h"
#include "linux_sci_service.h"
#include "os_error_log.h"
#include "output_listing.h"
#include "paced_device.h"
#include "platform.h"
#include "real_wait.h"

namespace {

// A progress count may stand on the terminal line while bytes are written.
OsErrorLog &error_log()
{
    static OsErrorLog log(stderr, console_clear_progress);
    return log;
}

// --bus N: the one adapter the run is served from, -1 for the connectors.
long named_bus = -1;

ConnectorList discover_outputs()
{
    if (named_bus >= 0)
        return named_bus_output(i2c_devices_folder, static_cast<unsigned>(named_bus));
    return discover_ddc_connectors(drm_class_folder);
}

WaitDeadline &deadline()
{
    static WaitDeadline run_deadline(real_wait_clock());
    return run_deadline;
}

LinuxSciService &make_service()
{
    static LibI2cOpener kernel_opener(i2c_devices_folder);
    static PacedOpener opener(kernel_opener, deadline());
    static LinuxSciService instance(discover_outputs, drm_class_folder, opener, error_log());
    return instance;
}

LinuxSciService &service()
{
    static LinuxSciService &instance = make_service();
    return instance;
}

// Some 6,000 line calls a block: the service, once made, is at hand here.
LinuxSciService *served = nullptr;

class SteadyPollClock : public PollClock {
public:
    std::int64_t now_us() override
    {
        const auto t = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::microseconds>(t).count();
    }
    void pause_us(unsigned us) override { std::this_thread::sleep_for(std::chrono::microseconds(us)); }
};

bool fast_bus = false;

} // namespace

void platform_sci_call(SciRequest *regs)
{
    if (served == nullptr)
        served = &service();
    served->call(regs);
}

void wait_ms(unsigned n)
{
    if (!fast_bus)
        deadline().add_ms(n);
}

int platform_begin(const PlatformRunFiles *)
{
    service();
    return 0;
}

int platform_end()
{
    service().end();
    // The run lasts at least as long as all its waits.
    deadline().reach();
    return 0;
}

int platform_list_outputs(PlatformOutputShow show)
{
    std::vector<ListedOutput> outputs;
    if (list_drm_outputs(drm_class_folder, i2c_devices_folder, error_log(), &outputs) != 0)
        return 1;
    show_listed_outputs(outputs, show);
    return 0;
}

int platform_name_bus(unsigned adapter)
{
    named_bus = adapter;
    return 0;
}

int platform_override_edid(std::int32_t output, const std::uint8_t *bytes, std::size_t length,
                           const char *file_name)
{
    return override_kernel_edid(KernelFolders{drm_class_folder, debug_dri_folder}, output, bytes, length,
                                file_name, error_log());
}

int platform_fast_bus()
{
    static SteadyPollClock clock;
    service().use_fast_bus(&clock);
    fast_bus = true;
    return 0;
}

const PlatformTexts *platform_texts()
{
    static const PlatformTexts texts{
        "ddcedid", "  -l          list the outputs and the EDID each holds, touching no display",
        "  --help, -?  print this help"};
    return &texts;
}
