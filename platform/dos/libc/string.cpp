/*
 * Copies, fills, compares and searches memory and zero-terminated strings: strcmp hands its work
 * to strncmp, strcpy builds on strlen and memcpy, and memmove uses memcpy unless the destination
 * starts inside the source.
 */
#include <cstring>

// The copies and fills are string instructions, so that the compiler never
// turns them back into calls of themselves.

extern "C" void *memcpy(void *destination, const void *source, size_t n)
{
    void *d = destination;
    asm volatile("cld\n\trep movsb" : "+D"(d), "+S"(source), "+c"(n) : : "memory");
    return destination;
}

extern "C" void *memmove(void *destination, const void *source, size_t n)
{
    unsigned char *d = static_cast<unsigned char *>(destination);
    const unsigned char *s = static_cast<const unsigned char *>(source);
    // A forward copy is right unless the destination starts inside the source. An n of 0 also
    // leaves here, so n - 1 below cannot wrap.
    if (d <= s || d >= s + n)
        return memcpy(destination, source, n);
    d += n - 1;
    s += n - 1;
    // Copies from the last byte down, so that source bytes are read before they are overwritten;
    // cld then restores the clear direction flag that compiled code expects.
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    return destination;
}

extern "C" void *memset(void *destination, int c, size_t n)
{
    void *d = destination;
    asm volatile("cld\n\trep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
    return destination;
}

extern "C" int memcmp(const void *a, const void *b, size_t n)
{
    const unsigned char *x = static_cast<const unsigned char *>(a);
    const unsigned char *y = static_cast<const unsigned char *>(b);
    for (size_t i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

extern "C" size_t strlen(const char *s)
{
    size_t n = 0;
    while (s[n] != '\0')
        ++n;
    return n;
}

extern "C" int strcmp(const char *a, const char *b)
{
    // The largest size_t is no real limit: strncmp stops at the first difference or at the shared
    // terminator.
    return strncmp(a, b, static_cast<size_t>(-1));
}

extern "C" int strncmp(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == '\0')
            return 0;
    }
    return 0;
}

extern "C" char *strchr(const char *s, int c)
{
    const char wanted = static_cast<char>(c);
    for (;; ++s) {
        // Tested before the terminator, so a search for 0 returns the end of the string.
        if (*s == wanted)
            return const_cast<char *>(s);
        if (*s == '\0')
            return nullptr;
    }
}

extern "C" char *strcpy(char *destination, const char *source)
{
    return static_cast<char *>(memcpy(destination, source, strlen(source) + 1));
}
