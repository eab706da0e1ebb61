#include "pit_wait.h"

#include <cstdint>

#include "io_ports.h"

namespace {

constexpr std::uint16_t pit_channel2 = 0x42;
constexpr std::uint16_t pit_control = 0x43;
constexpr std::uint8_t channel2_mode2 = 0xB4; // channel 2, low then high byte, rate generator
constexpr std::uint8_t channel2_latch = 0x80;
// Port 61h: bit 0 opens channel 2's gate, bit 1 connects its output to the
// speaker.
constexpr std::uint16_t system_control = 0x61;
constexpr std::uint8_t channel2_gate = 0x01;
constexpr std::uint8_t speaker_data = 0x02;
// 1.193182 counts a microsecond, as 1193 and 182/1000 counts a millisecond.
constexpr std::uint32_t counts_per_ms = 1193;
constexpr std::uint32_t extra_counts_per_1000_ms = 182;

std::uint16_t read_channel2()
{
    out_byte(pit_control, channel2_latch);
    const std::uint8_t low = in_byte(pit_channel2);
    const std::uint8_t high = in_byte(pit_channel2);
    return static_cast<std::uint16_t>(low | (high << 8));
}

} // namespace

// The counter runs through all 65536 counts in 55 ms; it is read far more
// often than that, so the counts between two readings are their difference
// modulo 65536.
void pit_wait_ms(unsigned n)
{
    // 32-bit division: the runtime has no 64-bit one (n stays far below 2^32 / 182).
    const std::uint64_t wanted = static_cast<std::uint64_t>(n) * counts_per_ms +
                                 (n * extra_counts_per_1000_ms + 999u) / 1000u;
    const std::uint8_t control_before = in_byte(system_control);
    out_byte(system_control, static_cast<std::uint8_t>((control_before & ~speaker_data) | channel2_gate));
    out_byte(pit_control, channel2_mode2);
    out_byte(pit_channel2, 0);
    out_byte(pit_channel2, 0);
    // The count written is loaded at the counter's next clock: the first
    // reading may still be the old count.
    read_channel2();
    std::uint16_t last = read_channel2();
    std::uint64_t counted = 0;
    while (counted < wanted) {
        const std::uint16_t now = read_channel2();
        counted += static_cast<std::uint16_t>(last - now);
        last = now;
    }
    out_byte(system_control, control_before);
}
