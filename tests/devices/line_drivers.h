// Ways for the test master to reach the lines: straight into a bus decoder
// (with a clock the waits advance), or through the serial control calls of
// the virtual display.
#pragma once

#include <cstdint>

#include "bus_master.h"
#include "i2c_bus_decoder.h"
#include "platform.h"
#include "microsecond_clock.h"

class FakeClock final : public MicrosecondClock {
public:
    std::uint64_t now_us() const override { return now; }
    std::uint64_t now = 0;
};

class DecoderLines final : public LineDriver {
public:
    DecoderLines(I2cBusDecoder &bus, FakeClock &clock) : bus_(bus), clock_(clock) {}
    bool set_scl(bool high) override
    {
        bus_.set_scl(high);
        return true;
    }
    bool set_sda(bool high) override
    {
        bus_.set_sda(high);
        return true;
    }
    int sample_sda() override { return bus_.sample_fails() ? -1 : (bus_.sda() ? 1 : 0); }
    void wait_ms(unsigned n) override { clock_.now += n * 1000u; }

private:
    I2cBusDecoder &bus_;
    FakeClock &clock_;
};

// One serial control call; returns the registers as they come back.
inline SciRequest sci(std::uint16_t bx, std::uint16_t cx = 0, std::uint16_t dx = 0)
{
    SciRequest regs{0x4F15, bx, cx, dx};
    platform_sci_call(&regs);
    return regs;
}

class ServiceLines final : public LineDriver {
public:
    explicit ServiceLines(std::uint16_t port) : port_(port) {}
    bool set_scl(bool high) override { return sci(0x13, port_, high ? 1 : 0).ax == 0x004F; }
    bool set_sda(bool high) override { return sci(0x14, port_, high ? 1 : 0).ax == 0x004F; }
    int sample_sda() override
    {
        const SciRequest regs = sci(0x16, port_);
        return regs.ax == 0x004F ? regs.dx : -1;
    }
    void wait_ms(unsigned n) override { ::wait_ms(n); }

private:
    std::uint16_t port_;
};
