#include "edid/mode_timing.h"

#include <cstdio>

namespace {

struct FieldLimit {
    const char *what;
    unsigned ModeTiming::*length; // nullptr for the blanks
    unsigned most;
};

// The widths of the descriptor's fields: 12 bits for the active and blank
// lengths, 10 for the horizontal porch and sync, 6 for the vertical ones.
const FieldLimit limits[] = {
    {"a width of %u pixels", &ModeTiming::h_active, 4095},
    {"a horizontal front porch of %u pixels", &ModeTiming::h_front, 1023},
    {"a horizontal sync of %u pixels", &ModeTiming::h_sync, 1023},
    {"a height of %u lines", &ModeTiming::v_active, 4095},
    {"a vertical front porch of %u lines", &ModeTiming::v_front, 63},
    {"a vertical sync of %u lines", &ModeTiming::v_sync, 63},
};

int refuse(char *why, std::size_t size, const char *what, unsigned value, unsigned most)
{
    char field[64];
    std::snprintf(field, sizeof field, what, value);
    std::snprintf(why, size, "the mode has %s, and the descriptor holds at most %u", field, most);
    return 1;
}

std::uint8_t low(unsigned value)
{
    return static_cast<std::uint8_t>(value & 0xFFu);
}

// A / B rounded up.
unsigned ceiling(std::uint32_t a, std::uint32_t b)
{
    return static_cast<unsigned>((a + b - 1) / b);
}

} // namespace

int timing_fits_descriptor(const ModeTiming *t, char *why, std::size_t size)
{
    // A sink takes no porch of 0 lines or pixels (edid-decode --check
    // refuses them too).
    if (t->h_active == 0 || t->v_active == 0 || t->h_sync == 0 || t->v_sync == 0 || t->h_front == 0 ||
        t->h_back == 0 || t->v_front == 0 || t->v_back == 0) {
        std::snprintf(why, size, "the mode needs a width, a height, syncs and porches of 1 or more");
        return 1;
    }
    for (const FieldLimit &limit : limits) {
        if (t->*limit.length > limit.most)
            return refuse(why, size, limit.what, t->*limit.length, limit.most);
    }
    const unsigned h_blank = t->h_front + t->h_sync + t->h_back;
    if (h_blank > 4095)
        return refuse(why, size, "a horizontal blank of %u pixels", h_blank, 4095);
    const unsigned v_blank = t->v_front + t->v_sync + t->v_back;
    if (v_blank > 4095)
        return refuse(why, size, "a vertical blank of %u lines", v_blank, 4095);
    // Below 10 MHz a clock is taken for damaged data.
    if (t->clock_khz < 10000 || t->clock_khz > 655350 || t->clock_khz % 10 != 0) {
        std::snprintf(why, size,
                      "the mode's pixel clock is %lu kHz, and the descriptor holds 10.00 to "
                      "655.35 MHz in steps of 0.01 MHz",
                      static_cast<unsigned long>(t->clock_khz));
        return 1;
    }
    return 0;
}

void timing_descriptor(const ModeTiming *t, unsigned width_mm, unsigned height_mm,
                       std::uint8_t (&d)[timing_descriptor_length])
{
    const unsigned clock = t->clock_khz / 10;
    const unsigned h_blank = t->h_front + t->h_sync + t->h_back;
    const unsigned v_blank = t->v_front + t->v_sync + t->v_back;
    d[0] = low(clock);
    d[1] = low(clock >> 8);
    d[2] = low(t->h_active);
    d[3] = low(h_blank);
    d[4] = low(((t->h_active >> 8) << 4) | (h_blank >> 8));
    d[5] = low(t->v_active);
    d[6] = low(v_blank);
    d[7] = low(((t->v_active >> 8) << 4) | (v_blank >> 8));
    d[8] = low(t->h_front);
    d[9] = low(t->h_sync);
    d[10] = low(((t->v_front & 0x0Fu) << 4) | (t->v_sync & 0x0Fu));
    d[11] = low(((t->h_front >> 8) << 6) | ((t->h_sync >> 8) << 4) | ((t->v_front >> 4) << 2) |
                (t->v_sync >> 4));
    d[12] = low(width_mm);
    d[13] = low(height_mm);
    d[14] = low(((width_mm >> 8) << 4) | (height_mm >> 8));
    d[15] = 0; // no border
    d[16] = 0;
    // Digital separate sync (bits 4 and 3), the polarities in bits 2 and 1.
    d[17] = low((t->interlaced ? 0x80u : 0u) | 0x18u | (t->v_positive ? 0x04u : 0u) |
                (t->h_positive ? 0x02u : 0u));
}

TimingRates timing_rates(const ModeTiming *t)
{
    const std::uint32_t h_total = timing_h_total(t);
    // A field of an interlaced mode lasts half a line longer than its lines.
    const std::uint32_t half_lines = 2 * timing_v_total(t) + (t->interlaced ? 1u : 0u);
    const std::uint32_t hz_numerator = t->clock_khz * 2000u; // 655350 kHz at most
    TimingRates rates{};
    rates.h_khz_low = static_cast<unsigned>(t->clock_khz / h_total);
    rates.h_khz_high = ceiling(t->clock_khz, h_total);
    rates.v_hz_low = static_cast<unsigned>(hz_numerator / (h_total * half_lines));
    rates.v_hz_high = ceiling(hz_numerator, h_total * half_lines);
    return rates;
}
