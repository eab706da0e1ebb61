#include "sci_bus.h"

#include <cstdio>

#include "platform.h"

std::uint16_t ddc_port = 0;

namespace {

constexpr std::uint16_t line_low = 0;
constexpr std::uint16_t line_high = 1;

// One line operation on the register image of the enclosing operation;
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

int checked_line_call(SciRequest &regs, std::uint16_t subfunction, std::uint16_t level,
                      const char *message)
{
    if (line_call(regs, subfunction, level) == 0)
        return 0;
    std::printf("%s", message);
    return 1;
}

// Only AX and BX are set for the query; the image starts zeroed.
int query_capabilities(SciRequest &regs, std::int32_t monitor)
{
    regs.ax = sci_function;
    regs.bx = sci_report_capabilities;
    platform_sci_call(&regs);
    if (regs.ax != sci_success) {
        std::printf("fatal error on request for capabilities\n");
        return 1;
    }
    if (static_cast<std::uint32_t>(monitor) > static_cast<std::uint32_t>(regs.dx)) {
        std::printf(" monitor number requested is not available\n");
        return 1;
    }
    if ((regs.bx & 0x0F) != 0x0F) {
        std::printf(" incorrect read/write capabilities reported\n");
        return 1;
    }
    return 0;
}

int begin_control(SciRequest &regs)
{
    regs.ax = sci_function;
    regs.bx = sci_begin_control;
    regs.cx = ddc_port;
    platform_sci_call(&regs);
    if (regs.ax == sci_success)
        return 0;
    std::printf("failure attempting to begin DDC control\n");
    return 1;
}

} // namespace

int ddc_open_channel(std::int32_t monitor)
{
    SciRequest regs{};
    if (query_capabilities(regs, monitor) != 0)
        return 1;
    // The check above bounds the number by the 16-bit DX.
    ddc_port = static_cast<std::uint16_t>(monitor);
    if (begin_control(regs) != 0)
        return 1;
    wait_ms(1);
    if (checked_line_call(regs, sci_write_scl, line_high,
                          "failure attempting to set SCL hi on open\n") != 0)
        return 1;
    wait_ms(1);
    if (checked_line_call(regs, sci_write_sda, line_high,
                          "failure attempting to set SDA hi on open\n") != 0)
        return 1;
    wait_ms(1);
    return 0;
}

void ddc_close_channel()
{
    SciRequest regs{};
    line_call(regs, sci_write_scl, line_high);
    wait_ms(1);
    line_call(regs, sci_write_sda, line_high);
    wait_ms(1);
    // DX still holds the level of the call before.
    regs.ax = sci_function;
    regs.bx = sci_end_control;
    regs.cx = ddc_port;
    platform_sci_call(&regs);
}

int ddc_start_bit()
{
    SciRequest regs{};
    wait_ms(1);
    if (checked_line_call(regs, sci_write_sda, line_high,
                          "failure attempting to set SDA hi on start bit\n") != 0)
        return 1;
    wait_ms(1);
    if (checked_line_call(regs, sci_write_scl, line_high,
                          "failure attempting to set SCL hi on start bit\n") != 0)
        return 1;
    wait_ms(10);
    if (checked_line_call(regs, sci_write_sda, line_low,
                          "failure attempting to set SDA lo on start bit\n") != 0)
        return 1;
    wait_ms(1);
    if (checked_line_call(regs, sci_write_scl, line_low,
                          "failure attempting to set SCL lo on start bit\n") != 0)
        return 1;
    wait_ms(1);
    return 0;
}

int ddc_stop_bit()
{
    SciRequest regs{};
    if (checked_line_call(regs, sci_write_sda, line_low,
                          "failure attempting to set SDA lo on stop bit\n") != 0)
        return 1;
    if (checked_line_call(regs, sci_write_scl, line_low,
                          "failure attempting to set SCL lo on stop bit\n") != 0)
        return 1;
    wait_ms(1);
    if (checked_line_call(regs, sci_write_scl, line_high,
                          "failure attempting to set SCL hi on stop bit\n") != 0)
        return 1;
    wait_ms(1);
    if (checked_line_call(regs, sci_write_sda, line_high,
                          "failure attempting to set SDA hi on stop bit\n") != 0)
        return 1;
    wait_ms(1);
    return 0;
}

int ddc_write_bit(int bit)
{
    SciRequest regs{};
    if (line_call(regs, sci_write_sda, bit != 0 ? line_high : line_low) != 0 ||
        line_call(regs, sci_write_scl, line_high) != 0)
        return 1;
    wait_ms(1);
    if (line_call(regs, sci_write_scl, line_low) != 0 ||
        line_call(regs, sci_write_sda, line_low) != 0)
        return 1;
    wait_ms(1);
    return 0;
}

namespace {

int sda_read_error()
{
    std::printf("SDA read error\n");
    return 255;
}

} // namespace

int ddc_read_bit()
{
    SciRequest regs{};
    if (line_call(regs, sci_write_sda, line_high) != 0 ||
        line_call(regs, sci_write_scl, line_high) != 0)
        return sda_read_error();
    wait_ms(1);
    if (line_call(regs, sci_read_sda, line_low) != 0)
        return sda_read_error();
    const int level = regs.dx;
    // Lowering SCL is checked too: were it left high, lowering SDA next would
    // be a START on the bus, and after an acknowledged offset byte the EEPROM
    // would take the bits that follow as data and store them at the STOP.
    if (line_call(regs, sci_write_scl, line_low) != 0 ||
        line_call(regs, sci_write_sda, line_low) != 0)
        return sda_read_error();
    wait_ms(1);
    return level;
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
    for (unsigned i = 0; i < 8; ++i)
        value |= static_cast<unsigned>(ddc_read_bit()) << (7 - i);
    ddc_write_bit(last != 0 ? 1 : 0); // result ignored
    return static_cast<int>(value & 0xFFu);
}
