// The platform seam on Linux: serial control calls served from the machine's
// DRM connectors through i2c-dev, and waits on the real clock.

#include <iostream>

#include "connector_discovery.h"
#include "console.h"
#include "libi2c_device.h"
#include "linux_sci_service.h"
#include "os_error_log.h"
#include "platform.h"
#include "real_wait.h"

namespace {

LinuxSciService &service()
{
    // A progress count may stand on the terminal line while bytes are written.
    static OsErrorLog log(std::cerr, console_clear_progress);
    static LibI2cOpener opener;
    static LinuxSciService instance([] { return discover_ddc_connectors(drm_class_folder); },
                                    drm_class_folder.string(), opener, log);
    return instance;
}

}  // namespace

void platform_sci_call(SciRequest *regs)
{
    service().call(regs);
}

void wait_ms(unsigned n)
{
    real_wait_ms(n);
}

int platform_begin(int, char **)
{
    service();
    return 0;
}

int platform_end()
{
    service().end();
    return 0;
}
