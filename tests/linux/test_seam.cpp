/*
 * Answers the program's platform calls from the globals a test sets. A register call is handed to
 * seam_service, which starts as null and must be set first; a wait adds to seam_waited_ms. The
 * other functions return fixed answers.
 */
#include "test_seam.h"

#include "linux_sci_service.h"
#include "platform.h"

LinuxSciService *seam_service = nullptr;
unsigned seam_waited_ms = 0;
std::function<void(unsigned)> seam_wait_hook;

void platform_sci_call(SciRequest *regs)
{
    seam_service->call(regs);
}

void wait_ms(unsigned n)
{
    seam_waited_ms += n;
    // Calling an empty std::function throws, so a test without a hook only gets the sum.
    if (seam_wait_hook)
        seam_wait_hook(n);
}

int platform_begin(const PlatformRunFiles *)
{
    return 0;
}

int platform_end()
{
    return 0;
}

int platform_list_outputs(PlatformOutputShow)
{
    return 0;
}

int platform_fast_bus()
{
    return 1;
}

// The service installed serves the bus a test names.
int platform_name_bus(unsigned)
{
    return 0;
}

const PlatformTexts *platform_texts()
{
    static const PlatformTexts texts{
        "ddcedid", "  -l          list the outputs and the EDID each holds, touching no display",
        "  --help, -?  print this help"};
    return &texts;
}

int platform_override_edid(std::int32_t, const std::uint8_t *, std::size_t, const char *)
{
    return platform_no_override;
}
