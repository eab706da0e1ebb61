// Whether two names lead to one file, on DOS: there are no links, and names
// are the same whatever their case and whichever slash separates folders.
#include <cctype>

#include "platform.h"

namespace {

char folded(char c)
{
    if (c == '/')
        return '\\';
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Leaves out a leading ".\" (the current folder).
const char *without_current_folder(const char *name)
{
    while (name[0] == '.' && (name[1] == '\\' || name[1] == '/'))
        name += 2;
    return name;
}

} // namespace

bool platform_same_file(const char *first, const char *second)
{
    const char *a = without_current_folder(first);
    const char *b = without_current_folder(second);
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (folded(*a) != folded(*b))
            return false;
    }
    return *a == *b;
}
