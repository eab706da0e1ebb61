#include "pit_clock.h"

#include "far_memory.h"
#include "io_ports.h"

namespace {

constexpr std::uint16_t pit_channel0 = 0x40;
constexpr std::uint16_t pit_control = 0x43;
constexpr std::uint8_t channel0_mode2 = 0x34; // channel 0, low then high byte, mode 2
constexpr std::uint8_t channel0_latch = 0x00;
constexpr std::uint16_t bios_data_segment = 0x40;
constexpr std::uint16_t bios_tick_count = 0x6C;
constexpr std::uint64_t counts_per_tick = 0x10000;
// 65536 counts of 1.193182 MHz are 54925 microseconds.
constexpr std::uint64_t us_per_tick = 54925;

struct TimerReading {
    std::uint32_t ticks;
    std::uint16_t count; // counts left in the tick; 0 right after it began
};

TimerReading read_timer()
{
    TimerReading reading{};
    std::uint32_t flags = 0;
    asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(flags));
    out_byte(pit_control, channel0_latch);
    const std::uint8_t low = in_byte(pit_channel0);
    const std::uint8_t high = in_byte(pit_channel0);
    far_read(bios_data_segment, bios_tick_count, &reading.ticks, sizeof reading.ticks);
    asm volatile("pushl %0\n\tpopfl" : : "r"(flags) : "cc");
    reading.count = static_cast<std::uint16_t>(low | (high << 8));
    return reading;
}

} // namespace

void PitClock::start()
{
    out_byte(pit_control, channel0_mode2);
    out_byte(pit_channel0, 0);
    out_byte(pit_channel0, 0);
}

std::uint64_t PitClock::now_us() const
{
    const TimerReading reading = read_timer();
    const std::uint64_t elapsed = (counts_per_tick - reading.count) % counts_per_tick;
    std::uint64_t counts = static_cast<std::uint64_t>(reading.ticks) * counts_per_tick + elapsed;
    // The counter may have begun a new tick whose interrupt has not yet
    // counted it: the reading then lies almost one tick back.
    if (counts + counts_per_tick / 2 < last_counts_)
        counts += counts_per_tick;
    if (counts < last_counts_)
        counts = last_counts_;
    last_counts_ = counts;
    return counts * us_per_tick / counts_per_tick;
}
