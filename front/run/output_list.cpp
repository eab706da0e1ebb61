#include "run/output_list.h"

#include <cstdio>

#include "edid/summary.h"
#include "edid/whole_edid.h"
#include "edid_commands.h"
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

// Whether the base block's header and checksum hold: a damaged block's
// byte 126 is not believed, as in every run.
bool base_block_sound(const std::uint8_t *edid)
{
    const EdidSummary s = edid_summarise(edid, edid_block_length);
    return s.header_wrong == 0 && s.checksum_ok;
}

// ", 1 block", ", byte 126 (FFh) not believed", or ", 3 blocks: CTA-861 revision 3, DisplayID": the blocks
// byte 126 announces and the kind of each extension block held ("not read"
// for one the system does not hold). Printed a kind at a time, so that no
// buffer cuts it: 255 extension blocks make a line of some 5,000 characters.
void print_blocks(const PlatformOutput &output)
{
    if (output.edid_length < edid_block_length)
        return;
    if (!base_block_sound(output.edid)) {
        std::printf(", byte 126 (%02Xh) not believed", output.edid[edid_extension_count_index]);
        return;
    }
    const unsigned announced = 1u + output.edid[edid_extension_count_index];
    const std::size_t held = output.edid_length / edid_block_length;
    std::printf(", %u %s", announced, announced == 1 ? "block" : "blocks");
    for (unsigned k = 1; k < announced; ++k) {
        char kind[edid_extension_kind_size] = "not read";
        if (k < held)
            edid_extension_kind_text(output.extension_kinds[k - 1][0], output.extension_kinds[k - 1][1], kind,
                                     sizeof kind);
        std::printf("%s%s", k == 1 ? ": " : ", ", kind);
    }
}

} // namespace

void print_output_line(const PlatformOutput &output)
{
    char summary[edid_summary_size];
    // The summary reads the base block only, which edid holds whenever the
    // whole length says there is one.
    edid_summary_text(output.edid, output.edid_length, summary, sizeof summary);
    std::printf("%s %u: %s %s %s %s", output.unlinked ? "--bus" : "-m", output.number, output.connector,
                output.adapter, state_text(output.state), summary);
    print_blocks(output);
    std::printf("\n");
}

namespace {

void print_output(const PlatformOutput *output)
{
    print_output_line(*output);
}

// The extension blocks the base block announces, read in turn until one
// cannot be (a display without a segment pointer holds two at most): the
// length held counts those read.
void read_extension_kinds(PlatformOutput *output)
{
    const int announced = base_block_sound(output->edid) ? 1 + output->edid[edid_extension_count_index] : 1;
    for (int k = 1; k < announced; ++k) {
        EdidBlock block{};
        if (edid_read_block(&block, k) != 0)
            return;
        for (int i = 0; k == 1 && i < edid_block_length; ++i)
            output->edid[edid_block_length + i] = static_cast<std::uint8_t>(block.entries[i]);
        output->extension_kinds[k - 1][0] = static_cast<std::uint8_t>(block.entries[0]);
        output->extension_kinds[k - 1][1] = static_cast<std::uint8_t>(block.entries[1]);
        output->edid_length += edid_block_length;
    }
}

// One output read over its bus: opened, its blocks read, closed. Only
// reads: an output whose block cannot be read is listed without one, an
// output that cannot be opened with the reason. Returns 0 when its block
// was read.
int read_output(unsigned number, PlatformOutput *output)
{
    std::snprintf(output->connector, sizeof output->connector, "output-%u", number);
    std::snprintf(output->adapter, sizeof output->adapter, "port-%u", number);
    output->number = number;
    output->state = OutputState::disconnected;
    output->edid_length = 0;
    const char *reason = nullptr;
    if (ddc_open_channel_for(static_cast<std::int32_t>(number), &reason) != 0) {
        // The reason's line (without the blank some begin with), line feed
        // included.
        std::printf("-m %u: %s %s unknown %s", number, output->connector, output->adapter,
                    reason + (reason[0] == ' ' ? 1 : 0));
        return 1;
    }
    wait_ms(50);
    EdidBlock block{};
    const int status = edid_read_command(&block);
    if (status == 0) {
        output->state = OutputState::connected;
        output->edid_length = edid_block_length;
        for (int i = 0; i < edid_block_length; ++i)
            output->edid[i] = static_cast<std::uint8_t>(block.entries[i]);
        read_extension_kinds(output);
    }
    wait_ms(50);
    ddc_close_channel();
    print_output(output);
    return status == 0 ? 0 : 1;
}

// Every output the capability query reports, in turn: 1 when one of them
// could not be read.
int list_outputs_on_bus()
{
    std::uint16_t highest = 0;
    if (ddc_highest_output(&highest) != 0)
        return 1;
    int status = 0;
    for (unsigned number = 0; number <= highest; ++number) {
        PlatformOutput output{};
        if (read_output(number, &output) != 0)
            status = 1;
    }
    return status;
}

} // namespace

int list_outputs()
{
    const int status = platform_list_outputs(print_output);
    return status == platform_outputs_on_bus ? list_outputs_on_bus() : status;
}
