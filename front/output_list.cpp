#include "output_list.h"

#include <cstdio>

#include "edid_commands.h"
#include "edid_summary.h"
#include "platform.h"
#include "sci_bus.h"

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

namespace {

void print_output(const PlatformOutput *output)
{
    char line[sizeof output->connector + sizeof output->adapter + edid_summary_size + 48];
    output_line(*output, line, sizeof line);
    std::printf("%s\n", line);
}

// One output read over its bus: opened, its base block read, closed. Only
// reads: an output whose block cannot be read is listed without one.
void read_output(unsigned number, PlatformOutput *output)
{
    std::snprintf(output->connector, sizeof output->connector, "output-%u", number);
    std::snprintf(output->adapter, sizeof output->adapter, "port-%u", number);
    output->number = number;
    output->state = OutputState::unknown;
    output->edid_length = 0;
    if (ddc_open_channel(static_cast<std::int32_t>(number)) != 0)
        return;
    wait_ms(50);
    EdidBlock block{};
    if (edid_read_command(&block) == 0) {
        output->state = OutputState::connected;
        output->edid_length = edid_block_length;
        for (int i = 0; i < edid_block_length; ++i)
            output->edid[i] = static_cast<std::uint8_t>(block.entries[i]);
    } else {
        output->state = OutputState::disconnected;
    }
    wait_ms(50);
    ddc_close_channel();
}

// Every output the capability query reports, in turn.
int list_outputs_on_bus()
{
    std::uint16_t highest = 0;
    if (ddc_highest_output(&highest) != 0)
        return 1;
    for (unsigned number = 0; number <= highest; ++number) {
        PlatformOutput output{};
        read_output(number, &output);
        print_output(&output);
    }
    return 0;
}

} // namespace

int list_outputs()
{
    const int status = platform_list_outputs(print_output);
    return status == platform_outputs_on_bus ? list_outputs_on_bus() : status;
}
