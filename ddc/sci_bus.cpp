#include "sci_bus.h"

#include <cstdio>

#include "platform.h"

namespace {

// Port passed in CX to every call after the capability query: 0 until the
// open has checked the output number, then that number.
std::uint16_t ddc_port = 0;

// False on a fast bus: the waits between line operations are not asked for.
bool lines_paced = true;

// The wait after a line operation, when the lines are paced.
void pace(unsigned ms)
{
    if (lines_paced)
        wait_ms(ms);
}

// The level a step drives: fixed, or the data bit of a written bit.
enum StepLevel : std::uint16_t { low = 0, high = 1, data_bit = 2 };

// One line operation of a bus element and the pause after it. A step with a
// message prints it when its call fails; the element then ends at once.
struct LineStep {
    std::uint16_t subfunction; // sci_write_scl or sci_write_sda
    StepLevel level;           // DX passed
    unsigned wait_after_ms;
    const char *message; // nullptr: the element's caller reports it
};

template <int N> constexpr int count(const LineStep (&)[N])
{
    return N;
}

// Open, after control is taken: SCL up, then SDA up.
constexpr LineStep open_steps[] = {
    {sci_write_scl, high, 1, "failure attempting to set SCL hi on open\n"},
    {sci_write_sda, high, 1, "failure attempting to set SDA hi on open\n"},
};

// START: with SCL high, SDA falls; both lines are low afterwards.
constexpr LineStep start_steps[] = {
    {sci_write_sda, high, 1, "failure attempting to set SDA hi on start bit\n"},
    {sci_write_scl, high, 10, "failure attempting to set SCL hi on start bit\n"},
    {sci_write_sda, low, 1, "failure attempting to set SDA lo on start bit\n"},
    {sci_write_scl, low, 1, "failure attempting to set SCL lo on start bit\n"},
};

// STOP: with SCL high, SDA rises; both lines are high afterwards.
constexpr LineStep stop_steps[] = {
    {sci_write_sda, low, 0, "failure attempting to set SDA lo on stop bit\n"},
    {sci_write_scl, low, 1, "failure attempting to set SCL lo on stop bit\n"},
    {sci_write_scl, high, 1, "failure attempting to set SCL hi on stop bit\n"},
    {sci_write_sda, high, 1, "failure attempting to set SDA hi on stop bit\n"},
};

// A written bit: data on SDA, one SCL pulse, SDA left low.
constexpr LineStep write_bit_steps[] = {
    {sci_write_sda, data_bit, 0, nullptr},
    {sci_write_scl, high, 1, nullptr},
    {sci_write_scl, low, 0, nullptr},
    {sci_write_sda, low, 1, nullptr},
};

// Close: both lines up, unchecked, before control is ended.
constexpr LineStep close_steps[] = {
    {sci_write_scl, high, 1, nullptr},
    {sci_write_sda, high, 1, nullptr},
};

// One line operation on the register image of the enclosing element;
// registers the call does not set keep what the previous call left.
int line_call(SciRequest &regs, std::uint16_t subfunction, std::uint16_t level)
{
    regs.ax = sci_function;
    regs.bx = subfunction;
    regs.cx = ddc_port;
    regs.dx = level;
    platform_sci_call(&regs);
    return regs.ax == sci_success ? 0 : 1;
}

// Where an open that is asked for its reason keeps a failure's message
// instead of printing it; null otherwise.
const char **open_reason = nullptr;

// A failure's message: printed, or kept for the open's caller.
int fail(const char *message)
{
    if (open_reason != nullptr)
        *open_reason = message;
    else if (message != nullptr)
        std::printf("%s", message);
    return 1;
}

// Runs the steps in order. A failing step reports its message (if any, see
// fail) and ends the sequence with 1, unless `checked` is false.
int run_steps(SciRequest &regs, const LineStep *steps, int n, int bit = 0, bool checked = true)
{
    for (int i = 0; i < n; ++i) {
        const LineStep &step = steps[i];
        const std::uint16_t level = step.level == data_bit ? (bit != 0 ? high : low) : step.level;
        if (line_call(regs, step.subfunction, level) != 0 && checked)
            return fail(step.message);
        if (step.wait_after_ms != 0)
            pace(step.wait_after_ms);
    }
    return 0;
}

template <int N> int run_sequence(SciRequest &regs, const LineStep (&steps)[N], int bit = 0)
{
    return run_steps(regs, steps, N, bit);
}

// A whole-register call of open and close (subfunctions 10h to 12h).
int control_call(SciRequest &regs, std::uint16_t subfunction)
{
    regs.ax = sci_function;
    regs.bx = subfunction;
    if (subfunction != sci_report_capabilities)
        regs.cx = ddc_port;
    platform_sci_call(&regs);
    return regs.ax == sci_success ? 0 : 1;
}

// Only AX and BX are set for the query; the image starts zeroed.
int query_capabilities(SciRequest &regs, std::int32_t output)
{
    if (control_call(regs, sci_report_capabilities) != 0)
        return fail("fatal error on request for capabilities\n");
    if (static_cast<std::uint32_t>(output) > static_cast<std::uint32_t>(regs.dx))
        return fail(" monitor number requested is not available\n");
    if ((regs.bx & 0x0F) != 0x0F)
        return fail(" incorrect read/write capabilities reported\n");
    return 0;
}

// With both lines released SDA must be high: a display (or a short) that
// holds it low would answer every read with zero bits, each of them looking
// like an acknowledge.
int check_sda_released(SciRequest &regs)
{
    if (line_call(regs, sci_read_sda, low) != 0)
        return fail("failure attempting to read SDA on open\n");
    if (regs.dx == 0)
        return fail("DDC bus stuck: SDA held low\n");
    return 0;
}

// One bit in: 0 with the sampled DX in *level, or 1 after "SDA read error".
// SDA is released to the slave and sampled while SCL is high. Lowering SCL
// afterwards is checked too: were it left high, lowering SDA next would be a
// START on the bus, and after an acknowledged offset byte the EEPROM would
// take the bits that follow as data and store them at the STOP. The steps
// are written out rather than walked from a table: a block is 1,024 bits.
int read_bit(int *level)
{
    SciRequest regs{};
    if (line_call(regs, sci_write_sda, high) == 0 && line_call(regs, sci_write_scl, high) == 0) {
        pace(1);
        if (line_call(regs, sci_read_sda, low) == 0) {
            *level = regs.dx;
            if (line_call(regs, sci_write_scl, low) == 0 && line_call(regs, sci_write_sda, low) == 0) {
                pace(1);
                return 0;
            }
        }
    }
    std::printf("SDA read error\n");
    return 1;
}

} // namespace

int ddc_open_channel(std::int32_t output)
{
    SciRequest regs{};
    ddc_port = 0;
    if (query_capabilities(regs, output) != 0)
        return 1;
    // The check above bounds the number by the 16-bit DX.
    ddc_port = static_cast<std::uint16_t>(output);
    if (control_call(regs, sci_begin_control) != 0)
        return fail("failure attempting to begin DDC control\n");
    wait_ms(1);
    if (run_sequence(regs, open_steps) != 0)
        return 1;
    return check_sda_released(regs);
}

int ddc_open_channel_for(std::int32_t output, const char **reason)
{
    open_reason = reason;
    const int status = ddc_open_channel(output);
    open_reason = nullptr;
    return status;
}

int ddc_highest_output(std::uint16_t *highest)
{
    SciRequest regs{};
    // Only -l asks this alone: its failure is the system's, as when another
    // system cannot show its outputs, and standard output keeps the list.
    if (control_call(regs, sci_report_capabilities) != 0) {
        std::fprintf(stderr, "fatal error on request for capabilities\n");
        return 1;
    }
    *highest = regs.dx;
    return 0;
}

void ddc_pace_lines(bool paced)
{
    lines_paced = paced;
}

void ddc_close_channel()
{
    SciRequest regs{};
    run_steps(regs, close_steps, count(close_steps), 0, false);
    // DX still holds the level of the call before.
    control_call(regs, sci_end_control);
}

int ddc_start_bit()
{
    SciRequest regs{};
    pace(1);
    return run_sequence(regs, start_steps);
}

int ddc_stop_bit()
{
    SciRequest regs{};
    return run_sequence(regs, stop_steps);
}

int ddc_write_bit(int bit)
{
    SciRequest regs{};
    return run_sequence(regs, write_bit_steps, bit);
}

int ddc_read_bit()
{
    int level = 0;
    return read_bit(&level) == 0 ? level : 255;
}

int ddc_write_byte(int value)
{
    const unsigned byte = static_cast<unsigned>(value) & 0xFFu;
    for (unsigned i = 0; i < 8; ++i) {
        if (ddc_write_bit(static_cast<int>(byte & (0x80u >> i))) != 0)
            return 1;
    }
    return ddc_read_bit();
}

int ddc_read_byte(int last)
{
    unsigned value = 0;
    for (unsigned i = 0; i < 8; ++i) {
        int level = 0;
        // A bit that could not be read leaves the byte unknown: going on
        // would store a made-up value.
        if (read_bit(&level) != 0)
            return ddc_byte_failed;
        value |= static_cast<unsigned>(level) << (7 - i);
    }
    if (ddc_write_bit(last != 0 ? 1 : 0) != 0)
        return ddc_byte_failed;
    return static_cast<int>(value & 0xFFu);
}
