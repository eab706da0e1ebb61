#include "fake_platform.h"

#include <cstdio>

FakePlatform fake;

namespace {

void succeed(SciRequest &regs)
{
    regs.ax = 0x004F;
}

} // namespace

void fake_reset()
{
    fake.events.clear();
    fake.answer = succeed;
    fake.calls = 0;
}

void platform_sci_call(SciRequest *regs)
{
    FakeEvent event{false, 0, *regs, {}};
    ++fake.calls;
    if (fake.answer)
        fake.answer(*regs);
    else
        succeed(*regs);
    event.out = *regs;
    fake.events.push_back(event);
}

void wait_ms(unsigned n)
{
    if (n != 0)
        fake.events.push_back(FakeEvent{true, n, {}, {}});
}

int platform_begin(const PlatformRunFiles *)
{
    return 0;
}

int platform_end()
{
    return 0;
}

const PlatformTexts *platform_texts()
{
    static const PlatformTexts texts{"ddcedid", "  -l          list the outputs",
                                     "  --help, -?  print this help"};
    return &texts;
}

// As the video BIOS: the outputs are known only over their buses.
int platform_list_outputs(PlatformOutputShow)
{
    return platform_outputs_on_bus;
}

int fake_call_count()
{
    int count = 0;
    for (const FakeEvent &event : fake.events)
        count += event.is_wait ? 0 : 1;
    return count;
}

unsigned fake_wait_total()
{
    unsigned total = 0;
    for (const FakeEvent &event : fake.events)
        total += event.is_wait ? event.ms : 0;
    return total;
}

std::string fake_trace()
{
    std::string text;
    char line[32];
    for (const FakeEvent &event : fake.events) {
        if (event.is_wait)
            std::snprintf(line, sizeof line, "w%u ", event.ms);
        else
            std::snprintf(line, sizeof line, "%X:%u ", event.in.bx, event.in.dx);
        text += line;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}
