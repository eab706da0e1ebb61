#include "output_list.h"

#include <cstdio>
#include <vector>

#include "edid_summary.h"

namespace {

const char *state_text(OutputState state)
{
    switch (state) {
    case OutputState::connected: return "connected";
    case OutputState::disconnected: return "disconnected";
    case OutputState::unknown: break;
    }
    return "unknown";
}

} // namespace

std::string output_line(const PlatformOutput &output)
{
    return "-m " + std::to_string(output.number) + ": " + output.connector + " " + output.adapter +
           " " + state_text(output.state) + " " +
           edid_summary_text(output.edid.data(), output.edid.size());
}

int list_outputs()
{
    std::vector<PlatformOutput> outputs;
    if (platform_list_outputs(&outputs) != 0)
        return 1;
    for (const PlatformOutput &output : outputs)
        std::printf("%s\n", output_line(output).c_str());
    return 0;
}
