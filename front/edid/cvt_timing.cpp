#include "edid/cvt_timing.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using u64 = std::uint64_t;

// N / D by long division: the DOS runtime has no 64-bit division.
u64 quotient(u64 n, u64 d)
{
    u64 q = 0;
    u64 r = 0;
    for (int bit = 63; bit >= 0; --bit) {
        r = (r << 1) | ((n >> bit) & 1u);
        if (r >= d) {
            r -= d;
            q |= u64{1} << bit;
        }
    }
    return q;
}

// Digits 1 to 5 long, read as a number from 1 to `most`; `end` is left at
// the first other character.
bool read_count(const char **text, unsigned most, unsigned *value)
{
    const char *p = *text;
    unsigned n = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 6) {
        n = n * 10 + static_cast<unsigned>(*p - '0');
        ++p;
        ++digits;
    }
    if (digits == 0 || digits > 5 || n == 0 || n > most)
        return false;
    *text = p;
    *value = n;
    return true;
}

// The vertical sync lines that tell the aspect ratio, in standard and
// reduced blanking version 1: 4:3, 16:9, 16:10, 5:4 and 15:9, other ratios
// 10.
unsigned aspect_sync(unsigned w, unsigned h)
{
    const struct {
        unsigned across, down, lines;
    } ratios[] = {{4, 3, 4}, {16, 9, 5}, {16, 10, 6}, {5, 4, 7}, {15, 9, 7}};
    for (const auto &r : ratios) {
        if (w * r.down == h * r.across)
            return r.lines;
    }
    return 10;
}

// The line period estimated by CVT, in microseconds, is N / D: the field
// period less the vertical blank it must hold, over the lines.
struct Period {
    u64 n;
    u64 d;
};

void standard_timing(const CvtRequest *r, ModeTiming *t)
{
    const unsigned v_sync = aspect_sync(r->width, r->height);
    const Period p{1000000u - 550u * u64{r->refresh_hz}, u64{r->refresh_hz} * (r->height + 3)};
    // Sync and back porch: 550 us at least, and 6 lines after the sync.
    unsigned sync_and_back = static_cast<unsigned>(quotient(550u * p.d, p.n)) + 1;
    if (sync_and_back < v_sync + 6)
        sync_and_back = v_sync + 6;
    // The blank's share of the line, 30% less 0.3% a microsecond of line
    // period, and 20% at least: as a ratio of the active pixels,
    // share / (100 - share), in steps of 16 pixels.
    unsigned h_blank;
    if (100u * p.d < 3u * p.n)
        h_blank = r->width / 64 * 16;
    else
        h_blank = static_cast<unsigned>(
                      quotient(u64{r->width} * (300u * p.d - 3u * p.n), 16u * (700u * p.d + 3u * p.n))) *
                  16;
    const unsigned h_total = r->width + h_blank;
    const unsigned h_sync = h_total / 100 * 8;
    *t = ModeTiming{};
    t->h_active = r->width;
    t->h_back = h_blank / 2;
    t->h_sync = h_sync;
    t->h_front = h_blank / 2 - h_sync;
    t->v_active = r->height;
    t->v_front = 3;
    t->v_sync = v_sync;
    t->v_back = sync_and_back - v_sync;
    // The clock in steps of 250 kHz: h_total / period MHz.
    t->clock_khz = static_cast<std::uint32_t>(quotient(4u * u64{h_total} * p.d, p.n)) * 250u;
    t->h_positive = false;
    t->v_positive = true;
}

void reduced_timing(const CvtRequest *r, ModeTiming *t)
{
    const bool second = r->blanking == cvt_reduced_2;
    const unsigned v_sync = second ? 8 : aspect_sync(r->width, r->height);
    const unsigned v_front_least = second ? 1 : 3;
    const Period p{1000000u - 460u * u64{r->refresh_hz}, u64{r->refresh_hz} * r->height};
    // The vertical blank: 460 us at least, and its porches and sync.
    unsigned v_blank = static_cast<unsigned>(quotient(460u * p.d, p.n)) + 1;
    if (v_blank < v_front_least + v_sync + 6)
        v_blank = v_front_least + v_sync + 6;
    *t = ModeTiming{};
    t->h_active = r->width;
    t->h_sync = 32;
    t->h_front = second ? 8 : 48;
    t->h_back = second ? 40 : 80;
    t->v_active = r->height;
    t->v_sync = v_sync;
    // Version 1 keeps the front porch at 3 lines, version 2 the back porch
    // at 6.
    t->v_front = second ? v_blank - v_sync - 6 : 3;
    t->v_back = v_blank - v_sync - t->v_front;
    const u64 pixels = u64{r->refresh_hz} * timing_v_total(t) * timing_h_total(t);
    t->clock_khz = second ? static_cast<std::uint32_t>(quotient(pixels, 1000u))
                          : static_cast<std::uint32_t>(quotient(pixels, 250000u)) * 250u;
    t->h_positive = true;
    t->v_positive = false;
}

} // namespace

int read_cvt_request(const char *text, CvtRequest *request, char *why, std::size_t size)
{
    const char *p = text;
    CvtRequest r{0, 0, 0, cvt_standard};
    bool read = read_count(&p, 8192, &r.width) && *p++ == 'x' && read_count(&p, 8192, &r.height) &&
                *p++ == '@' && read_count(&p, 1000, &r.refresh_hz);
    if (read && std::strcmp(p, "rb") == 0)
        r.blanking = cvt_reduced;
    else if (read && std::strcmp(p, "rb2") == 0)
        r.blanking = cvt_reduced_2;
    else if (read && *p != '\0')
        read = false;
    if (!read) {
        std::snprintf(why, size,
                      "timing takes WIDTHxHEIGHT@HZ, HZ 1 to 1000, with rb or rb2 after it "
                      "for reduced blanking (1920x1080@60, 3840x2160@60rb2)");
        return 1;
    }
    *request = r;
    return 0;
}

int cvt_timing(const CvtRequest *request, ModeTiming *timing, char *why, std::size_t size)
{
    if (request->blanking != cvt_reduced_2 && request->width % 8 != 0) {
        std::snprintf(why, size,
                      "CVT makes widths in steps of 8 pixels, and rb2 in steps of 1: give "
                      "%u or %u, rb2, or a modeline",
                      request->width / 8 * 8, request->width / 8 * 8 + 8);
        return 1;
    }
    if (request->blanking == cvt_standard)
        standard_timing(request, timing);
    else
        reduced_timing(request, timing);
    return 0;
}
