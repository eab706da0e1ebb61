#include "output_list.h"

#include <cstdio>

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

void output_line(const PlatformOutput &output, char *line, std::size_t size)
{
    char summary[edid_summary_size];
    // The summary reads the base block only, which edid holds whenever the
    // whole length says there is one.
    edid_summary_text(output.edid, output.edid_length, summary, sizeof summary);
    std::snprintf(line, size, "%s %u: %s %s %s %s", output.unlinked ? "--bus" : "-m", output.number,
                  output.connector, output.adapter, state_text(output.state), summary);
}

int list_outputs()
{
    return platform_list_outputs([](const PlatformOutput *output) {
        char line[sizeof output->connector + sizeof output->adapter + edid_summary_size + 48];
        output_line(*output, line, sizeof line);
        std::printf("%s\n", line);
    });
}
