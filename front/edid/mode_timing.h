// One video mode as a detailed timing descriptor holds it: the pixel clock,
// and the active, front porch, sync and back porch lengths of a line and of
// a field, with the sync polarities. An interlaced mode gives the lines of
// one field, as the descriptor does.
#pragma once

#include <cstddef>
#include <cstdint>

struct ModeTiming {
    std::uint32_t clock_khz;
    unsigned h_active, h_front, h_sync, h_back;
    unsigned v_active, v_front, v_sync, v_back;
    bool interlaced;
    bool h_positive;
    bool v_positive;
};

constexpr int timing_descriptor_length = 18;

// Room for the longest reason a mode does not fit a descriptor.
constexpr std::size_t timing_reason_size = 96;

inline unsigned timing_h_total(const ModeTiming *t)
{
    return t->h_active + t->h_front + t->h_sync + t->h_back;
}

inline unsigned timing_v_total(const ModeTiming *t)
{
    return t->v_active + t->v_front + t->v_sync + t->v_back;
}

// 0 when the descriptor's fields hold the mode, its clock from 10 MHz in
// steps of 10 kHz, every porch and sync 1 or more; else 1, with the field
// that does not hold it in `why`.
int timing_fits_descriptor(const ModeTiming *timing, char *why, std::size_t size);

// The descriptor for a mode that fits, the image size in millimetres
// (0 to 4095 each), digital separate sync.
void timing_descriptor(const ModeTiming *timing, unsigned width_mm, unsigned height_mm,
                       std::uint8_t (&descriptor)[timing_descriptor_length]);

// The rates a range limits descriptor compares with the mode: the line rate
// in kHz and the field rate in Hz, each rounded down and up.
struct TimingRates {
    unsigned h_khz_low, h_khz_high;
    unsigned v_hz_low, v_hz_high;
};
TimingRates timing_rates(const ModeTiming *timing);
