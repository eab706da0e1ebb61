// The preferred timing as the decode reads it from the first detailed
// timing descriptor: sizes split over shared nibbles, the pixel clock in
// 10 kHz units, and the refresh rounded from whole-number arithmetic that
// must not overflow 32 bits at the largest clocks (DOS has no 64-bit
// division at hand).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "edid/summary.h"

namespace {

struct Timing {
    unsigned clock_10khz, h_active, h_blank, v_active, v_blank;
    bool interlaced;
};

EdidTiming decoded(const Timing &t)
{
    std::vector<std::uint8_t> b(128, 0);
    std::uint8_t *d = b.data() + 54;
    d[0] = static_cast<std::uint8_t>(t.clock_10khz & 0xFF);
    d[1] = static_cast<std::uint8_t>(t.clock_10khz >> 8);
    d[2] = static_cast<std::uint8_t>(t.h_active & 0xFF);
    d[3] = static_cast<std::uint8_t>(t.h_blank & 0xFF);
    d[4] = static_cast<std::uint8_t>(((t.h_active >> 8) << 4) | (t.h_blank >> 8));
    d[5] = static_cast<std::uint8_t>(t.v_active & 0xFF);
    d[6] = static_cast<std::uint8_t>(t.v_blank & 0xFF);
    d[7] = static_cast<std::uint8_t>(((t.v_active >> 8) << 4) | (t.v_blank >> 8));
    d[17] = t.interlaced ? 0x9E : 0x1E;
    return edid_summarise(b.data(), b.size()).timing;
}

TEST(EdidTiming, RealTimingsAndTheLargestClock)
{
    const struct {
        Timing timing;
        unsigned width, height, refresh;
    } cases[] = {
        {{2517, 640, 160, 480, 45, false}, 640, 480, 60}, // 59.94 Hz
        {{14850, 1920, 280, 1080, 45, false}, 1920, 1080, 60},
        {{59400, 3840, 560, 2160, 90, false}, 3840, 2160, 60}, // 594 MHz
        {{7425, 1920, 280, 540, 22, true}, 1920, 1080, 60},    // fields of 562.5 lines
        {{2700, 1440, 276, 240, 22, true}, 1440, 480, 60},     // 59.94 Hz fields
        {{65535, 4095, 4095, 4095, 4095, false}, 4095, 4095, 10},
        {{65535, 1, 0, 1, 0, false}, 1, 1, 655350000},
        {{1, 4095, 4095, 4095, 4095, true}, 4095, 8190, 0},
    };
    for (const auto &c : cases) {
        const EdidTiming t = decoded(c.timing);
        EXPECT_TRUE(t.present);
        EXPECT_EQ(t.width, c.width) << c.timing.clock_10khz;
        EXPECT_EQ(t.height, c.height) << c.timing.clock_10khz;
        EXPECT_EQ(t.refresh_hz, c.refresh) << c.timing.clock_10khz;
        EXPECT_EQ(t.clock_10khz, c.timing.clock_10khz);
        EXPECT_EQ(t.interlaced, c.timing.interlaced);
    }
}

// A zero pixel clock makes the first descriptor a display descriptor.
TEST(EdidTiming, NoClockIsNoTiming)
{
    EXPECT_FALSE(decoded({0, 1920, 280, 1080, 45, false}).present);
}

} // namespace
