/*
 * Provides errno, number parsing and the ways out of the program. strtol leaves the scanning to
 * parse_number, which gathers an unsigned magnitude and flags, and then applies the sign and the
 * limits of long itself. Both exits finish in dos_terminate, but only exit writes out buffered
 * files first.
 */
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "dos_calls.h"
#include "runtime.h"

extern "C" {
int errno = 0;
}

namespace {

int digit_value(int c)
{
    if (isdigit(c))
        return c - '0';
    if (isalpha(c))
        return tolower(c) - 'a' + 10;
    // Above the largest base, 36, so any other character ends the number.
    return 99;
}

struct ParsedNumber {
    unsigned long magnitude;
    bool negative;
    bool overflow;
    const char *end;
};

// The usual rules: white space, a sign, an optional 0x (base 16 or 0) or 0
// (base 0) prefix, then digits up to the first that is not one.
ParsedNumber parse_number(const char *text, int base)
{
    ParsedNumber result{0, false, false, text};
    const char *p = text;
    while (isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '+' || *p == '-')
        result.negative = *p++ == '-';
    // The prefix counts only when a hex digit follows: "0xg" is read as 0 and ends at the x.
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        digit_value(static_cast<unsigned char>(p[2])) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == '0' ? 8 : 10;
    }
    if (base < 2 || base > 36)
        return result;
    const unsigned long limit = ULONG_MAX / static_cast<unsigned long>(base);
    bool any = false;
    for (;; ++p) {
        const int d = digit_value(static_cast<unsigned char>(*p));
        if (d >= base)
            break;
        any = true;
        const unsigned long digit = static_cast<unsigned long>(d);
        // Tests before multiplying. With a 32-bit long in base 10, 429496729 may take a 5 but not
        // a 6. Scanning goes on after an overflow, so the end still lies past all the digits.
        if (result.magnitude > limit || result.magnitude * static_cast<unsigned long>(base) > ULONG_MAX - digit)
            result.overflow = true;
        else
            result.magnitude = result.magnitude * static_cast<unsigned long>(base) + digit;
    }
    // Without a digit the end stays at the start of the text, before any space or sign.
    if (any)
        result.end = p;
    return result;
}

void set_end(char **end, const char *at)
{
    if (end != nullptr)
        *end = const_cast<char *>(at);
}

} // namespace

extern "C" long strtol(const char *text, char **end, int base)
{
    const ParsedNumber n = parse_number(text, base);
    set_end(end, n.end);
    // The negative side reaches one further, and that one value is returned as LONG_MIN because it
    // cannot be negated from a long.
    const unsigned long most = n.negative ? static_cast<unsigned long>(LONG_MAX) + 1ul
                                          : static_cast<unsigned long>(LONG_MAX);
    if (n.overflow || n.magnitude > most) {
        errno = ERANGE;
        return n.negative ? LONG_MIN : LONG_MAX;
    }
    if (!n.negative)
        return static_cast<long>(n.magnitude);
    return n.magnitude == most ? LONG_MIN : -static_cast<long>(n.magnitude);
}

extern "C" void exit(int status)
{
    runtime_flush_all();
    // Only the low 8 bits survive: a status of 256 ends as 0.
    dos_terminate(static_cast<std::uint8_t>(status));
}

extern "C" void abort()
{
    static const char message[] = "abnormal program termination\r\n";
    // Goes straight to handle 2, past the stream buffers, whose contents are dropped. The size
    // leaves out the terminator.
    dos_write(2, message, sizeof message - 1);
    dos_terminate(3);
}
