/*
 * Cuts command-line text into words one call at a time, with *at carrying the position from one
 * call to the next; a call that finds a word overwrites the caller's previous one.
 */
#include "command_words.h"

#include <cctype>

namespace {

bool is_blank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

bool next_command_word(const char *text, unsigned size, unsigned *at, CommandWord *word)
{
    unsigned i = *at;
    while (i < size && is_blank(text[i]))
        ++i;
    if (i == size) {
        *at = i;
        return false;
    }
    word->length = 0;
    word->quoted = false;
    word->cut = false;
    bool in_quotes = false;
    for (; i < size && (in_quotes || !is_blank(text[i])); ++i) {
        if (text[i] == '"') {
            in_quotes = !in_quotes;
            word->quoted = true;
        } else if (word->length + 1 < sizeof word->text) {
            // Leaves room for the terminator: 255 characters fit, and the rest of a longer word is
            // still read past, so the next call starts after it.
            word->text[word->length++] = text[i];
        } else {
            word->cut = true;
        }
    }
    word->text[word->length] = '\0';
    *at = i;
    return true;
}
