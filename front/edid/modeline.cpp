/*
 * Parses one line of text into a ModeTiming. A single pointer moves forward through the optional
 * keyword and name, the clock, eight positions and then the flags in any order, with next_word
 * cutting each word and a separate reader checking it. Positions count from the start of the line
 * or frame, so differences between neighbours give the porch and sync lengths. The result is built
 * in a local and copied out at the end, so a refusal leaves the caller's timing untouched.
 */
#include "edid/modeline.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t word_size = 24;

// The next blank-separated word, cut to fit; false at the end.
bool next_word(const char **text, char (&word)[word_size])
{
    const char *p = *text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '\0')
        return false;
    std::size_t n = 0;
    while (*p != '\0' && *p != ' ' && *p != '\t') {
        // A longer word is still consumed to its end but keeps only its first 23 characters, so
        // its tail is not taken for another word.
        if (n + 1 < word_size)
            word[n++] = *p;
        ++p;
    }
    word[n] = '\0';
    *text = p;
    return true;
}

bool same_word(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    // Equal only if both words ended together, so "interlaced" does not match "interlace".
    return *a == *b;
}

// The clock in MHz with up to three decimals, as kHz.
bool read_clock(const char *word, std::uint32_t *khz)
{
    std::uint32_t value = 0;
    int whole = 0;
    int decimals = -1;
    for (const char *p = word; *p != '\0'; ++p) {
        if (*p == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        // While decimals is -1 a digit counts towards the whole part, at most 4, and after the
        // point towards the decimals, at most 3. A second point lands here and is refused as a
        // non-digit. The largest value, 9999999 kHz, fits 32 bits.
        if (*p < '0' || *p > '9' || (decimals < 0 ? ++whole > 4 : ++decimals > 3))
            return false;
        value = value * 10 + static_cast<std::uint32_t>(*p - '0');
    }
    if (whole == 0)
        return false;
    // Pads to three decimals: "148.5" arrives as 1485 with one decimal and becomes 148500.
    for (int d = decimals < 0 ? 0 : decimals; d < 3; ++d)
        value *= 10;
    *khz = value;
    return true;
}

bool read_position(const char *word, unsigned *value)
{
    unsigned n = 0;
    int digits = 0;
    for (const char *p = word; *p != '\0'; ++p) {
        // Five digits at most keep n within 99999, so it cannot overflow.
        if (*p < '0' || *p > '9' || ++digits > 5)
            return false;
        n = n * 10 + static_cast<unsigned>(*p - '0');
    }
    *value = n;
    return digits > 0;
}

// Active, sync start, sync end, total: in order, a sync of 1 or more.
bool in_order(const unsigned (&at)[4])
{
    // The order also keeps the unsigned differences taken later from wrapping. Equal neighbours
    // pass for the porches, so a porch of 0 is accepted here and left to timing_fits_descriptor to
    // refuse.
    return at[0] > 0 && at[0] <= at[1] && at[1] < at[2] && at[2] <= at[3];
}

struct Flags {
    int h_polarity; // +1, -1, 0 when not given
    int v_polarity;
    bool interlaced;
};

bool read_flag(const char *word, Flags *flags)
{
    const struct {
        const char *name;
        int Flags::*polarity;
        int sign;
    } polarities[] = {
        {"+hsync", &Flags::h_polarity, 1},
        {"-hsync", &Flags::h_polarity, -1},
        {"+vsync", &Flags::v_polarity, 1},
        {"-vsync", &Flags::v_polarity, -1},
    };
    for (const auto &p : polarities) {
        // A polarity already set no longer matches, so a repeated or contradictory flag ends in
        // false.
        if (same_word(word, p.name) && flags->*p.polarity == 0) {
            flags->*p.polarity = p.sign;
            return true;
        }
    }
    if (same_word(word, "interlace") && !flags->interlaced) {
        flags->interlaced = true;
        return true;
    }
    return false;
}

int refuse(char *why, std::size_t size, const char *reason)
{
    std::snprintf(why, size, "%s", reason);
    return 1;
}

const char *const form = "modeline takes the clock in MHz, 4 horizontal and 4 vertical positions "
                         "in order, +hsync or -hsync, +vsync or -vsync, and interlace for an "
                         "interlaced mode";

// The frame's lines as one field's: half of each.
bool halve_lines(const unsigned (&v)[4], ModeTiming *t)
{
    // With 1080 1084 1094 1125 a field gets 540 active lines, a porch of 2, a sync of 5 and a back
    // porch of 562 - 547 = 15. These add up to 562, and timing_rates accounts for the odd line as
    // half a line per field.
    if (v[0] % 2 != 0 || (v[1] - v[0]) % 2 != 0 || (v[2] - v[1]) % 2 != 0 || v[3] % 2 != 1)
        return false;
    t->v_active = v[0] / 2;
    t->v_front = (v[1] - v[0]) / 2;
    t->v_sync = (v[2] - v[1]) / 2;
    t->v_back = (v[3] - 1) / 2 - v[2] / 2;
    return true;
}

} // namespace

int read_modeline(const char *text, ModeTiming *timing, char *why, std::size_t size)
{
    char word[word_size];
    const char *p = text;
    // The keyword is looked for through a second pointer, so when the first word is something else
    // p still stands before it.
    const char *after_keyword = p;
    bool more = next_word(&after_keyword, word);
    if (more && same_word(word, "Modeline"))
        p = after_keyword;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '"') {
        // The name, which may hold blanks, up to its closing quote.
        const char *close = std::strchr(p + 1, '"');
        if (close == nullptr)
            return refuse(why, size, form);
        p = close + 1;
    }
    more = next_word(&p, word);
    std::uint32_t khz = 0;
    if (!more || !read_clock(word, &khz))
        return refuse(why, size, form);
    unsigned at[8];
    for (unsigned &value : at) {
        if (!next_word(&p, word) || !read_position(word, &value))
            return refuse(why, size, form);
    }
    Flags flags{0, 0, false};
    while (next_word(&p, word)) {
        if (!read_flag(word, &flags))
            return refuse(why, size, form);
    }
    const unsigned h[4] = {at[0], at[1], at[2], at[3]};
    const unsigned v[4] = {at[4], at[5], at[6], at[7]};
    if (flags.h_polarity == 0 || flags.v_polarity == 0 || !in_order(h) || !in_order(v))
        return refuse(why, size, form);
    if (khz % 10 != 0)
        return refuse(why, size, "the descriptor holds the clock in steps of 0.01 MHz");
    ModeTiming t{};
    t.clock_khz = khz;
    t.h_active = h[0];
    t.h_front = h[1] - h[0];
    t.h_sync = h[2] - h[1];
    t.h_back = h[3] - h[2];
    t.interlaced = flags.interlaced;
    t.h_positive = flags.h_polarity > 0;
    t.v_positive = flags.v_polarity > 0;
    if (!t.interlaced) {
        t.v_active = v[0];
        t.v_front = v[1] - v[0];
        t.v_sync = v[2] - v[1];
        t.v_back = v[3] - v[2];
    } else if (!halve_lines(v, &t)) {
        return refuse(why, size,
                      "an interlaced mode's descriptor holds one field: the height, the "
                      "vertical porch and sync must be even, the total odd");
    }
    *timing = t;
    return 0;
}
