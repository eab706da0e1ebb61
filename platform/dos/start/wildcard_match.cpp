/*
 * Decides whether a whole file name fits a pattern by walking both in step; a * tries the
 * remaining pattern at successive positions of the name by recursion, and a bracketed set goes to
 * set_match, which reports where the set ends.
 */
#include "wildcard_match.h"

#include <cctype>

namespace {

bool same_letter(char a, char b)
{
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// Matches one [set] at pattern (just after the '['); sets *end past the ']'.
// A set without its ']' is no set: false with *end unchanged.
bool set_match(const char *pattern, char c, const char **end)
{
    const char *p = pattern;
    const bool negated = *p == '!' || *p == '^';
    if (negated)
        ++p;
    bool found = false;
    bool first = true;
    // The first character is a member even when it is ], so "[]a]" holds ] and a.
    for (; *p != '\0' && (first || *p != ']'); ++p, first = false) {
        const char low = *p;
        char high = *p;
        // A dash just before the closing ] is an ordinary member. In "a-z]" p moves on to z, and
        // the loop then steps to the ].
        if (p[1] == '-' && p[2] != ']' && p[2] != '\0') {
            high = p[2];
            p += 2;
        }
        const int u = std::toupper(static_cast<unsigned char>(c));
        if (u >= std::toupper(static_cast<unsigned char>(low)) &&
            u <= std::toupper(static_cast<unsigned char>(high)))
            found = true;
    }
    if (*p != ']')
        return false;
    *end = p + 1;
    return found != negated;
}

} // namespace

bool wildcard_match(const char *pattern, const char *name)
{
    for (;; ++pattern, ++name) {
        if (*pattern == '\0')
            return *name == '\0';
        if (*pattern == '*') {
            // Tries * as an empty run first, then as one character more each time, up to the end
            // of the name.
            for (const char *rest = name;; ++rest) {
                if (wildcard_match(pattern + 1, rest))
                    return true;
                if (*rest == '\0')
                    return false;
            }
        }
        if (*name == '\0')
            return false;
        const char *after_set = nullptr;
        if (*pattern == '[') {
            const bool in_set = set_match(pattern + 1, *name, &after_set);
            if (after_set != nullptr) {
                if (!in_set)
                    return false;
                // One short of the character after the set, because the loop's own step adds 1.
                pattern = after_set - 1;
                continue;
            }
        }
        if (*pattern != '?' && !same_letter(*pattern, *name))
            return false;
    }
}
