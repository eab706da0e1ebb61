/*
 * Classifies and converts characters by ASCII ranges alone, with no locale.
 */
#include <cctype>

extern "C" int isspace(int c)
{
    // Tab to carriage return is 9 to 13, line feed included.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
extern "C" int isdigit(int c)
{
    return c >= '0' && c <= '9';
}
extern "C" int isupper(int c)
{
    return c >= 'A' && c <= 'Z';
}
extern "C" int islower(int c)
{
    return c >= 'a' && c <= 'z';
}
extern "C" int isalpha(int c)
{
    return isupper(c) || islower(c);
}
extern "C" int isxdigit(int c)
{
    return isdigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
extern "C" int toupper(int c)
{
    // 'b' becomes 98 - 97 + 65 = 66, 'B'.
    return islower(c) ? c - 'a' + 'A' : c;
}
extern "C" int tolower(int c)
{
    return isupper(c) ? c - 'A' + 'a' : c;
}
