/*
 * Expands a printf format into characters handed one by one to a sink. Plain text is copied; at a
 * % the directive is parsed, then convert fetches the argument, and numbers, text and characters
 * meet in put_padded, which lays out the field. The argument list travels by pointer so that the
 * helpers advance the same one, and a * width or precision is taken before the value it applies
 * to.
 */
#include "format.h"

#include <cstddef>
#include <cstring>

namespace {

// One conversion directive of a format: %[flags][width][.precision][length]conversion.
struct Directive {
    bool left = false;
    bool plus = false;
    bool blank = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    // -1 is "not given", which differs from 0: a precision of 0 prints no digits for the value 0.
    int precision = -1;
    char length = 0; // 'H' for hh, 'h', 'l' (l, z, t)
    char conversion = 0;
};

void put(FormatSink *sink, char c)
{
    sink->put(sink, c);
    // Raised after the call, so the sink sees the index of the current character; the buffer sink
    // in stdio.cpp stores by it. Characters a sink drops are counted too.
    ++sink->count;
}

void put_repeated(FormatSink *sink, char c, int n)
{
    for (int i = 0; i < n; ++i)
        put(sink, c);
}

// Takes flags in any order. A leading 0 is consumed here, so "%05d" gives the zero flag and then
// width 5.
const char *parse_flags(const char *p, Directive *directive)
{
    for (;; ++p) {
        switch (*p) {
        case '-': directive->left = true; break;
        case '+': directive->plus = true; break;
        case ' ': directive->blank = true; break;
        case '#': directive->alternate = true; break;
        case '0': directive->zero = true; break;
        default: return p;
        }
    }
}

const char *parse_count(const char *p, int *count, va_list *args)
{
    if (*p == '*') {
        *count = va_arg(*args, int);
        return p + 1;
    }
    *count = 0;
    // Without digits the count stays 0, so "%.s" has precision 0 and prints no text.
    while (*p >= '0' && *p <= '9')
        *count = *count * 10 + (*p++ - '0');
    return p;
}

const char *parse_directive(const char *p, Directive *directive, va_list *args)
{
    p = parse_flags(p, directive);
    p = parse_count(p, &directive->width, args);
    // Only a * argument can be negative: -8 means left-aligned in 8 columns.
    if (directive->width < 0) {
        directive->left = true;
        directive->width = -directive->width;
    }
    if (*p == '.') {
        p = parse_count(p + 1, &directive->precision, args);
        if (directive->precision < 0)
            directive->precision = -1;
    }
    // Tested before the single h, which would otherwise leave the second h to be taken as the
    // conversion.
    if (p[0] == 'h' && p[1] == 'h') {
        directive->length = 'H';
        p += 2;
    } else if (*p == 'h' || *p == 'l' || *p == 'z' || *p == 't') {
        directive->length = *p == 'h' ? 'h' : 'l';
        ++p;
    }
    directive->conversion = *p;
    // Stays on the terminator when the format ends inside a directive, so the loop in format_to
    // stops there.
    return *p == '\0' ? p : p + 1;
}

// Lays out spaces, prefix, zeros, digits, then spaces if left-aligned. "%6.4d" of 42 needs two
// zeros for the precision and two spaces for the width.
void put_padded(FormatSink *sink, const Directive &directive, const char *prefix, const char *digits,
                int digit_count)
{
    const int prefix_length = static_cast<int>(std::strlen(prefix));
    int zeros = directive.precision > digit_count ? directive.precision - digit_count : 0;
    int length = prefix_length + zeros + digit_count;
    // Zero padding counts as digits, so it lands after the sign: "%06d" of -42 gives -00042. A
    // left flag or a precision turns it off.
    if (directive.zero && !directive.left && directive.precision < 0 && directive.width > length) {
        zeros += directive.width - length;
        length = directive.width;
    }
    const int pad = directive.width > length ? directive.width - length : 0;
    if (!directive.left)
        put_repeated(sink, ' ', pad);
    for (int i = 0; i < prefix_length; ++i)
        put(sink, prefix[i]);
    put_repeated(sink, '0', zeros);
    for (int i = 0; i < digit_count; ++i)
        put(sink, digits[i]);
    if (directive.left)
        put_repeated(sink, ' ', pad);
}

// Types shorter than int arrive promoted, so they are fetched as unsigned and then cut down: 1FFh
// with hh becomes FFh.
unsigned long take_unsigned(const Directive &directive, va_list *args)
{
    const unsigned long value = directive.length == 'l' ? va_arg(*args, unsigned long)
                                                        : va_arg(*args, unsigned);
    if (directive.length == 'H')
        return value & 0xFFu;
    if (directive.length == 'h')
        return value & 0xFFFFu;
    return value;
}

long take_signed(const Directive &directive, va_list *args)
{
    const long value = directive.length == 'l' ? va_arg(*args, long) : va_arg(*args, int);
    // Narrowing restores the sign of the short type: 200 with hh becomes -56.
    if (directive.length == 'H')
        return static_cast<signed char>(value);
    if (directive.length == 'h')
        return static_cast<short>(value);
    return value;
}

void put_number(FormatSink *sink, const Directive &directive, unsigned long magnitude, bool negative)
{
    const unsigned base = directive.conversion == 'o' ? 8u
                          : (directive.conversion == 'x' || directive.conversion == 'X' ||
                             directive.conversion == 'p')
                              ? 16u
                              : 10u;
    const char *digit_text = directive.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    // Octal is the longest case: 11 digits for 32 bits, 22 for 64. The precision's zeros are never
    // stored here.
    char digits[24];
    int n = 0;
    // Yields the lowest digit first, hence the reversal below, and nothing at all for 0, which
    // gets its digit separately.
    for (unsigned long v = magnitude; v != 0; v /= base)
        digits[n++] = digit_text[v % base];
    if (magnitude == 0 && directive.precision != 0)
        digits[n++] = '0';
    char reversed[24];
    for (int i = 0; i < n; ++i)
        reversed[i] = digits[n - 1 - i];
    const char *prefix = "";
    // One prefix at most, the sign first. A pointer gets 0x even when null, while # adds it only
    // to a nonzero hex value. Octal 8 with # becomes 010, but 0 stays a single 0.
    if (negative)
        prefix = "-";
    else if (directive.plus && (directive.conversion == 'd' || directive.conversion == 'i'))
        prefix = "+";
    else if (directive.blank && (directive.conversion == 'd' || directive.conversion == 'i'))
        prefix = " ";
    else if ((directive.alternate && magnitude != 0 && base == 16) || directive.conversion == 'p')
        prefix = directive.conversion == 'X' ? "0X" : "0x";
    else if (directive.alternate && base == 8 && (n == 0 || reversed[0] != '0'))
        prefix = "0";
    put_padded(sink, directive, prefix, reversed, n);
}

void put_text(FormatSink *sink, const Directive &directive, const char *text)
{
    if (text == nullptr)
        text = "(null)";
    int n = 0;
    while (text[n] != '\0' && (directive.precision < 0 || n < directive.precision))
        ++n;
    // The precision has already cut the text. Left in place, put_padded would read it as a digit
    // count and give "%.5s" of "ab" three zeros.
    Directive plain = directive;
    plain.zero = false;
    plain.precision = -1;
    put_padded(sink, plain, "", text, n);
}

void convert(FormatSink *sink, const Directive &directive, va_list *args)
{
    switch (directive.conversion) {
    case 'd':
    case 'i': {
        const long value = take_signed(directive, args);
        // Negated as unsigned because the lowest long has no positive counterpart in long.
        const unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value)
                                                  : static_cast<unsigned long>(value);
        put_number(sink, directive, magnitude, value < 0);
        break;
    }
    case 'u':
    case 'o':
    case 'x':
    case 'X': put_number(sink, directive, take_unsigned(directive, args), false); break;
    case 'p':
        put_number(sink, directive, reinterpret_cast<unsigned long>(va_arg(*args, void *)), false);
        break;
    case 'c': {
        const char c = static_cast<char>(va_arg(*args, int));
        Directive plain = directive;
        plain.precision = -1;
        plain.zero = false;
        // The length is passed as 1, so a zero character is still written.
        put_padded(sink, plain, "", &c, 1);
        break;
    }
    case 's': put_text(sink, directive, va_arg(*args, const char *)); break;
    case '%': put(sink, '%'); break;
    default: break;
    }
}

} // namespace

int format_to(FormatSink *sink, const char *format, va_list args)
{
    va_list rest;
    // Works on a copy: where va_list is an array type, the parameter is only a pointer and its
    // address would have the wrong type for the helpers.
    va_copy(rest, args);
    for (const char *p = format; *p != '\0';) {
        if (*p != '%') {
            put(sink, *p++);
            continue;
        }
        Directive directive;
        p = parse_directive(p + 1, &directive, &rest);
        convert(sink, directive, &rest);
    }
    va_end(rest);
    // Includes whatever the count held on entry, so callers start the sink at 0.
    return sink->count;
}
