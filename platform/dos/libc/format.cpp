#include "format.h"

#include <cstddef>
#include <cstring>

namespace {

struct Spec {
    bool left = false;
    bool plus = false;
    bool blank = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    char length = 0; // 'H' for hh, 'h', 'l' (l, z, t)
    char conversion = 0;
};

void put(FormatSink *sink, char c)
{
    sink->put(sink, c);
    ++sink->count;
}

void put_repeated(FormatSink *sink, char c, int n)
{
    for (int i = 0; i < n; ++i)
        put(sink, c);
}

const char *parse_flags(const char *p, Spec *spec)
{
    for (;; ++p) {
        switch (*p) {
        case '-': spec->left = true; break;
        case '+': spec->plus = true; break;
        case ' ': spec->blank = true; break;
        case '#': spec->alternate = true; break;
        case '0': spec->zero = true; break;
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
    while (*p >= '0' && *p <= '9')
        *count = *count * 10 + (*p++ - '0');
    return p;
}

const char *parse_spec(const char *p, Spec *spec, va_list *args)
{
    p = parse_flags(p, spec);
    p = parse_count(p, &spec->width, args);
    if (spec->width < 0) {
        spec->left = true;
        spec->width = -spec->width;
    }
    if (*p == '.') {
        p = parse_count(p + 1, &spec->precision, args);
        if (spec->precision < 0)
            spec->precision = -1;
    }
    if (p[0] == 'h' && p[1] == 'h') {
        spec->length = 'H';
        p += 2;
    } else if (*p == 'h' || *p == 'l' || *p == 'z' || *p == 't') {
        spec->length = *p == 'h' ? 'h' : 'l';
        ++p;
    }
    spec->conversion = *p;
    return *p == '\0' ? p : p + 1;
}

void put_padded(FormatSink *sink, const Spec &spec, const char *prefix, const char *digits,
                int digit_count)
{
    const int prefix_length = static_cast<int>(std::strlen(prefix));
    int zeros = spec.precision > digit_count ? spec.precision - digit_count : 0;
    int length = prefix_length + zeros + digit_count;
    if (spec.zero && !spec.left && spec.precision < 0 && spec.width > length) {
        zeros += spec.width - length;
        length = spec.width;
    }
    const int pad = spec.width > length ? spec.width - length : 0;
    if (!spec.left)
        put_repeated(sink, ' ', pad);
    for (int i = 0; i < prefix_length; ++i)
        put(sink, prefix[i]);
    put_repeated(sink, '0', zeros);
    for (int i = 0; i < digit_count; ++i)
        put(sink, digits[i]);
    if (spec.left)
        put_repeated(sink, ' ', pad);
}

unsigned long take_unsigned(const Spec &spec, va_list *args)
{
    const unsigned long value = spec.length == 'l' ? va_arg(*args, unsigned long)
                                                    : va_arg(*args, unsigned);
    if (spec.length == 'H')
        return value & 0xFFu;
    if (spec.length == 'h')
        return value & 0xFFFFu;
    return value;
}

long take_signed(const Spec &spec, va_list *args)
{
    const long value = spec.length == 'l' ? va_arg(*args, long) : va_arg(*args, int);
    if (spec.length == 'H')
        return static_cast<signed char>(value);
    if (spec.length == 'h')
        return static_cast<short>(value);
    return value;
}

void put_number(FormatSink *sink, const Spec &spec, unsigned long magnitude, bool negative)
{
    const unsigned base = spec.conversion == 'o' ? 8u
                          : (spec.conversion == 'x' || spec.conversion == 'X' ||
                             spec.conversion == 'p') ? 16u : 10u;
    const char *digit_text = spec.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24];
    int n = 0;
    for (unsigned long v = magnitude; v != 0; v /= base)
        digits[n++] = digit_text[v % base];
    if (magnitude == 0 && spec.precision != 0)
        digits[n++] = '0';
    char reversed[24];
    for (int i = 0; i < n; ++i)
        reversed[i] = digits[n - 1 - i];
    const char *prefix = "";
    if (negative)
        prefix = "-";
    else if (spec.plus && (spec.conversion == 'd' || spec.conversion == 'i'))
        prefix = "+";
    else if (spec.blank && (spec.conversion == 'd' || spec.conversion == 'i'))
        prefix = " ";
    else if ((spec.alternate && magnitude != 0 && base == 16) || spec.conversion == 'p')
        prefix = spec.conversion == 'X' ? "0X" : "0x";
    else if (spec.alternate && base == 8 && (n == 0 || reversed[0] != '0'))
        prefix = "0";
    put_padded(sink, spec, prefix, reversed, n);
}

void put_text(FormatSink *sink, const Spec &spec, const char *text)
{
    if (text == nullptr)
        text = "(null)";
    int n = 0;
    while (text[n] != '\0' && (spec.precision < 0 || n < spec.precision))
        ++n;
    Spec plain = spec;
    plain.zero = false;
    plain.precision = -1;
    put_padded(sink, plain, "", text, n);
}

void convert(FormatSink *sink, const Spec &spec, va_list *args)
{
    switch (spec.conversion) {
    case 'd':
    case 'i': {
        const long value = take_signed(spec, args);
        const unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value)
                                                  : static_cast<unsigned long>(value);
        put_number(sink, spec, magnitude, value < 0);
        break;
    }
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        put_number(sink, spec, take_unsigned(spec, args), false);
        break;
    case 'p':
        put_number(sink, spec, reinterpret_cast<unsigned long>(va_arg(*args, void *)), false);
        break;
    case 'c': {
        const char c = static_cast<char>(va_arg(*args, int));
        Spec plain = spec;
        plain.precision = -1;
        plain.zero = false;
        put_padded(sink, plain, "", &c, 1);
        break;
    }
    case 's':
        put_text(sink, spec, va_arg(*args, const char *));
        break;
    case '%':
        put(sink, '%');
        break;
    default:
        break;
    }
}

} // namespace

int format_to(FormatSink *sink, const char *format, va_list args)
{
    va_list rest;
    va_copy(rest, args);
    for (const char *p = format; *p != '\0';) {
        if (*p != '%') {
            put(sink, *p++);
            continue;
        }
        Spec spec;
        p = parse_spec(p + 1, &spec, &rest);
        convert(sink, spec, &rest);
    }
    va_end(rest);
    return sink->count;
}
