// Parts of the DOS programs' runtime and start-up that need no DOS, built
// for the host: the printf engine, the splitting of the command tail and
// the file name matching.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "command_words.h"
#include "format.h"
#include "wildcard_match.h"

namespace {

// Feeds format_to, next_command_word and wildcard_match with host strings and compares what they
// return. The printf engine hands its output character by character to a sink, which here collects
// a std::string; integer results are held against the host's own vsnprintf, most others against
// literals. The command tail is split by repeated calls that share a position, and the wildcard
// cases are single calls.
struct StringSink {
    FormatSink sink;
    std::string text;
};

void put_to_string(FormatSink *sink, char c)
{
    // The engine knows only the FormatSink, so the cast back relies on sink being the first member
    // of StringSink, at the same address. A member placed before it would break this.
    reinterpret_cast<StringSink *>(sink)->text += c;
}

std::string formatted(const char *format, ...)
{
    StringSink s{{put_to_string, 0}, {}};
    va_list args;
    va_start(args, format);
    const int count = format_to(&s.sink, format, args);
    va_end(args);
    // Checked on each call: the count returned must equal the number of characters that reached
    // the sink, padding included.
    EXPECT_EQ(count, static_cast<int>(s.text.size())) << format;
    return s.text;
}

// Holds at most 255 characters and cuts the rest without notice, so a longer expected text would
// need a larger buffer.
std::string host_formatted(const char *format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

TEST(DosFormat, IntegersAsTheHostPrintsThem)
{
    // The least int is written as a subtraction because 2147483648 does not fit an int, so its
    // negation would have a wider type than %d takes.
    const int values[] = {0, 1, -1, 42, -42, 255, 65535, 2147483647, -2147483647 - 1};
    // Among the edge cases, %.0d prints nothing for 0, and 65535 comes out as FF under %hhX and as
    // -1 under %hd.
    const char *formats[] = {"%d", "%i", "%5d",   "%-5d|", "%05d", "%+d", "% d",  "%.3d", "%8.3d", "%u",
                             "%x", "%X", "%02X ", "%#x",   "%o",   "%#o", "%.0d", "%hhX", "%hd"};
    for (const char *format : formats) {
        for (const int value : values)
            EXPECT_EQ(formatted(format, value), host_formatted(format, value)) << format << " " << value;
    }
}

TEST(DosFormat, LongsStringsCharactersAndStars)
{
    const long longs[] = {0L, 127L, -128L, 2147483647L, -2147483647L - 1};
    for (const long value : longs) {
        EXPECT_EQ(formatted("%li", value), host_formatted("%li", value));
        // Where the host's long has 64 bits, -128 would print as FFFFFFFFFFFFFF80; the mask leaves
        // FFFFFF80, the 32-bit pattern.
        EXPECT_EQ(formatted("%lX", value & 0xFFFFFFFFL), host_formatted("%lX", value & 0xFFFFFFFFL));
    }
    EXPECT_EQ(formatted("[%s] [%6s] [%-6s] [%.2s]", "abc", "abc", "abc", "abc"),
              "[abc] [   abc] [abc   ] [ab]");
    EXPECT_EQ(formatted("%c%3c%-3c|", 'a', 'b', 'c'), "a  bc  |");
    // Each star takes an int ahead of its value: 4 is the width for 7, 3 the left-aligned width
    // for 8, and 2 the precision that cuts xyz to xy.
    EXPECT_EQ(formatted("%*d|%-*d|%.*s", 4, 7, 3, 8, 2, "xyz"), "   7|8  |xy");
    EXPECT_EQ(formatted("100%% %s", "done"), "100% done");
    EXPECT_EQ(formatted("Error reading filename %s - only %li of 128 EDID bytes found\n", "SHORT.TXT", 100L),
              "Error reading filename SHORT.TXT - only 100 of 128 EDID bytes found\n");
}

std::vector<std::pair<std::string, bool>> words_of(const std::string &text)
{
    std::vector<std::pair<std::string, bool>> words;
    CommandWord word;
    unsigned at = 0;
    // The call moves at past the word it found and returns false when none is left. The same word
    // is filled again each time, so its text is copied out before the next call.
    while (next_command_word(text.data(), static_cast<unsigned>(text.size()), &at, &word))
        words.emplace_back(word.text, word.quoted);
    return words;
}

TEST(DosCommandWords, SplitAtWhiteSpaceWithQuotesGroupingAndRemoved)
{
    using Words = std::vector<std::pair<std::string, bool>>;
    // A closing quote does not end a word, only white space outside quotes does: "a b"c gives a
    // bc. An empty pair of quotes still makes a word, and one anywhere in a word marks it quoted.
    const std::pair<std::string, Words> cases[] = {
        {"", {}},
        {"   \t ", {}},
        {" -q  -c GOOD.TXT ", {{"-q", false}, {"-c", false}, {"GOOD.TXT", false}}},
        {"\"-m\" 1", {{"-m", true}, {"1", false}}},
        {"\"a b\"c d", {{"a bc", true}, {"d", false}}},
        {"x\"\"y", {{"xy", true}}},
        {"\"\"", {{"", true}}},
        {"\"open to the end", {{"open to the end", true}}},
        {"-q\r\n\"-c\"\r\n", {{"-q", false}, {"-c", true}}},
    };
    for (const auto &[text, words] : cases)
        EXPECT_EQ(words_of(text), words) << text;
}

// The start-up refuses such a word rather than pass on a different one.
TEST(DosCommandWords, AWordLongerThanTheBufferIsMarkedCut)
{
    // The 400 letters must outnumber what word.text holds; a buffer enlarged beyond that would
    // leave cut false and fail the test.
    const std::string text = std::string(400, 'a') + " b";
    CommandWord word;
    unsigned at = 0;
    ASSERT_TRUE(next_command_word(text.data(), static_cast<unsigned>(text.size()), &at, &word));
    EXPECT_TRUE(word.cut);
    EXPECT_EQ(std::string(word.text), std::string(sizeof word.text - 1, 'a'));
    // The rest of the long word has to be skipped, not returned as a second word, and cut must be
    // cleared for the next one.
    ASSERT_TRUE(next_command_word(text.data(), static_cast<unsigned>(text.size()), &at, &word));
    EXPECT_FALSE(word.cut);
    EXPECT_EQ(std::string(word.text), "b");
}

TEST(DosWildcards, MatchLikeTheDosStartUp)
{
    // Case is ignored, in sets too, and the pattern must cover the whole name: *A*B fails on XAYBC
    // because of the C. A ] right after the opening bracket is a member of the set, and a [ that
    // is never closed stands for itself.
    const std::tuple<const char *, const char *, bool> cases[] = {
        {"*.TXT", "GOOD.TXT", true},
        {"*.txt", "GOOD.TXT", true},
        {"*.TXT", "GOOD.RSP", false},
        {"W?.TXT", "W1.TXT", true},
        {"W?.TXT", "W12.TXT", false},
        {"*", "A", true},
        {"*", "", true},
        {"?", "", false},
        {"W[12].TXT", "W2.TXT", true},
        {"W[12].TXT", "W3.TXT", false},
        {"W[1-3].TXT", "W3.TXT", true},
        {"W[!1].TXT", "W1.TXT", false},
        {"W[^1].TXT", "W2.TXT", true},
        {"[]]X", "]X", true},
        {"W[1.TXT", "W[1.TXT", true},
        {"W[1.TXT", "W1.TXT", false},
        {"*A*B", "XAYB", true},
        {"*A*B", "XAYBC", false},
        {"[a-c]*", "BETA", true},
        {"**.*", "A.B", true},
    };
    for (const auto &[pattern, name, match] : cases)
        EXPECT_EQ(wildcard_match(pattern, name), match) << pattern << " " << name;
}

} // namespace
