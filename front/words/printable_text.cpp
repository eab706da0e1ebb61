/*
 * Makes a word fit for a one-line message: the text is walked byte by byte, and escape_for decides
 * whether the next piece is copied as it is or replaced by an escape. A separate test picks the
 * quote.
 */
#include "words/printable_text.h"

#include <cstdio>
#include <cstring>

namespace {

// The escape for the byte (and the one after it), or nullptr when it shows
// as it is. *consumed is the number of bytes it stands for.
const char *escape_for(const unsigned char *p, char (&code)[8], int *consumed)
{
    *consumed = 1;
    if (*p == '\n')
        return "\\n";
    if (*p == '\r')
        return "\\r";
    if (*p == '\t')
        return "\\t";
    if (*p < 0x20 || *p == 0x7F) {
        std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned>(*p));
        return code;
    }
    if (*p == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F) {
        *consumed = 2;
        std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(p[1]));
        return code;
    }
    return nullptr;
}

} // namespace

const char *printable_text(const char *text, char (&out)[printable_text_capacity])
{
    std::size_t length = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p != '\0') {
        char code[8];
        int consumed = 1;
        const char *escape = escape_for(p, code, &consumed);
        const std::size_t size = escape != nullptr ? std::strlen(escape) : 1;
        // The 4 reserves the dots and the NUL after every piece. With a capacity of 1534, a plain
        // byte is taken up to length 1529, leaving exactly 4.
        if (length + size + 4 > sizeof out) {
            std::memcpy(out + length, "...", 3);
            length += 3;
            break;
        }
        if (escape != nullptr)
            std::memcpy(out + length, escape, size);
        else
            out[length] = static_cast<char>(*p);
        length += size;
        p += consumed;
    }
    out[length] = '\0';
    return out;
}

const char *word_quote(const char *word)
{
    const std::size_t length = std::strlen(word);
    return length == 0 || word[0] == ' ' || word[length - 1] == ' ' ? "'" : "";
}
