#include "edid/set_mode_fields.h"

#include <cstdint>
#include <cstdio>

#include "edid/cvt_timing.h"
#include "edid/modeline.h"
#include "edid/summary.h"
#include "words/printable_text.h"

namespace {

constexpr int preferred = edid_first_descriptor;
constexpr std::uint8_t range_limits_tag = 0xFD;

unsigned byte_at(const EdidBlocks *blocks, int offset)
{
    return static_cast<unsigned>(blocks->block[0].entries[offset]) & 0xFFu;
}

void put(EdidBlocks *blocks, int offset, unsigned value)
{
    blocks->block[0].entries[offset] = static_cast<std::int32_t>(value & 0xFFu);
}

int read_cvt(const char *value, EditChange *change, char *why, std::size_t size)
{
    CvtRequest request{};
    if (read_cvt_request(value, &request, why, size) != 0 ||
        cvt_timing(&request, &change->timing, why, size) != 0)
        return 1;
    change->computed_khz = change->timing.clock_khz;
    // rb2's 1 kHz steps are finer than the descriptor's 10 kHz.
    change->timing.clock_khz -= change->timing.clock_khz % 10;
    return timing_fits_descriptor(&change->timing, why, size);
}

// A rate of the range limits descriptor: its byte, and 255 more when its
// flag in byte 4 is set (EDID 1.4).
struct Rate {
    int offset;    // in the descriptor
    unsigned flag; // the bit of byte 4
};

const Rate rates[4] = {{5, 0x01}, {6, 0x02}, {7, 0x04}, {8, 0x08}}; // min V, max V, min H, max H

unsigned read_rate(const EdidBlocks *blocks, int start, const Rate &rate)
{
    return byte_at(blocks, start + rate.offset) + ((byte_at(blocks, start + 4) & rate.flag) != 0 ? 255u : 0u);
}

void write_rate(EdidBlocks *blocks, int start, const Rate &rate, unsigned value)
{
    const unsigned flags = byte_at(blocks, start + 4) & ~rate.flag;
    put(blocks, start + 4, value > 255 ? flags | rate.flag : flags);
    put(blocks, start + rate.offset, value > 255 ? value - 255 : value);
}

// The rates, lowered or raised only as far as the mode needs.
int widen_rates(const ModeTiming *timing, bool offsets, int start, EdidBlocks *blocks, char *why,
                std::size_t size)
{
    const TimingRates needed = timing_rates(timing);
    unsigned value[4];
    for (int k = 0; k < 4; ++k)
        value[k] = read_rate(blocks, start, rates[k]);
    if (needed.v_hz_low < value[0])
        value[0] = needed.v_hz_low;
    if (needed.v_hz_high > value[1])
        value[1] = needed.v_hz_high;
    if (needed.h_khz_low < value[2])
        value[2] = needed.h_khz_low;
    if (needed.h_khz_high > value[3])
        value[3] = needed.h_khz_high;
    const unsigned most = offsets ? 510 : 255;
    if (value[1] > most || value[3] > most) {
        std::snprintf(why, size,
                      "the range limits descriptor holds rates up to %u Hz and %u kHz%s, "
                      "and the mode needs %u Hz and %u kHz",
                      most, most, offsets ? "" : " before EDID 1.4", value[1], value[3]);
        return 1;
    }
    for (int k = 0; k < 4; ++k)
        write_rate(blocks, start, rates[k], value[k]);
    return 0;
}

// The pixel clock limit (byte 9, in 10 MHz; less byte 12's quarter-MHz
// steps with CVT support) and CVT's widest line (bytes 12 and 13, in steps
// of 8 pixels, 0 for no limit).
void widen_clock_and_width(const ModeTiming *timing, int start, EdidBlocks *blocks)
{
    const bool cvt = byte_at(blocks, start + 10) == 0x04;
    const unsigned cut_khz = cvt ? (byte_at(blocks, start + 12) >> 2) * 250u : 0u;
    const std::uint32_t limit_khz = byte_at(blocks, start + 9) * 10000u;
    if (timing->clock_khz + cut_khz > limit_khz) {
        const unsigned needed = (timing->clock_khz + 9999u) / 10000u;
        if (needed > byte_at(blocks, start + 9))
            put(blocks, start + 9, needed);
        if (cvt)
            put(blocks, start + 12, byte_at(blocks, start + 12) & 0x03u);
    }
    if (!cvt)
        return;
    const unsigned widest = 8 * (byte_at(blocks, start + 13) + 256 * (byte_at(blocks, start + 12) & 0x03u));
    if (widest != 0 && widest < timing->h_active) {
        const unsigned steps = (timing->h_active + 7) / 8;
        put(blocks, start + 13, steps);
        put(blocks, start + 12, (byte_at(blocks, start + 12) & ~0x03u) | (steps >> 8));
    }
}

int widen_range_limits(const ModeTiming *timing, EdidBlocks *blocks, char *why, std::size_t size)
{
    std::uint8_t bytes[edid_block_length];
    for (int i = 0; i < edid_block_length; ++i)
        bytes[i] = static_cast<std::uint8_t>(byte_at(blocks, i));
    int index = -1;
    for (int k = 1; k < edid_descriptor_count && index < 0; ++k) {
        if (edid_is_display_descriptor(bytes + edid_first_descriptor + k * edid_descriptor_length,
                                       range_limits_tag))
            index = k;
    }
    if (index < 0)
        return 0;
    const int start = edid_first_descriptor + index * edid_descriptor_length;
    const bool offsets = bytes[18] == 1 && bytes[19] >= 4;
    if (widen_rates(timing, offsets, start, blocks, why, size) != 0)
        return 1;
    widen_clock_and_width(timing, start, blocks);
    return 0;
}

bool holds_timing(const EdidBlocks *blocks)
{
    return byte_at(blocks, preferred) != 0 || byte_at(blocks, preferred + 1) != 0;
}

int read_mode_value(EditField field, const char *value, EditChange *change, char *why, std::size_t size)
{
    if (value == nullptr)
        value = "";
    switch (field) {
    case edit_timing: return read_cvt(value, change, why, size);
    case edit_modeline:
        if (read_modeline(value, &change->timing, why, size) != 0)
            return 1;
        change->computed_khz = change->timing.clock_khz;
        return timing_fits_descriptor(&change->timing, why, size);
    case edit_size: return read_size_field(value, change, why, size);
    default: break;
    }
    return 1;
}

int refuse(const char *word, const char *why)
{
    char shown[printable_text_capacity];
    std::printf("Error in --set %s - %s\n", printable_text(word, shown), why);
    return 1;
}

} // namespace

int read_mode_field(EditField field, const char *value, EditChange *change)
{
    char why[160];
    if (read_mode_value(field, value, change, why, sizeof why) == 0)
        return 0;
    return refuse(change->word, why);
}

int set_preferred_timing(const EditChange *change, EdidBlocks *blocks)
{
    unsigned width_mm = byte_at(blocks, 21) * 10;
    unsigned height_mm = byte_at(blocks, 22) * 10;
    if (holds_timing(blocks)) {
        const unsigned high = byte_at(blocks, preferred + 14);
        width_mm = byte_at(blocks, preferred + 12) | ((high >> 4) << 8);
        height_mm = byte_at(blocks, preferred + 13) | ((high & 0x0Fu) << 8);
    }
    char why[160];
    if (widen_range_limits(&change->timing, blocks, why, sizeof why) != 0)
        return refuse(change->word, why);
    std::uint8_t descriptor[timing_descriptor_length];
    timing_descriptor(&change->timing, width_mm, height_mm, descriptor);
    for (int i = 0; i < timing_descriptor_length; ++i)
        put(blocks, preferred + i, descriptor[i]);
    return 0;
}
