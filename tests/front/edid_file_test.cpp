/*
 * Checks how a text file of hexadecimal words becomes an EDID block of 128 entries, first for
 * single words and then for whole files read from disk. The file tests share a fixture: a test
 * writes exact bytes to a scratch file, loads them back, and compares the status with the entries,
 * the token count or the index of the first bad word. Many bodies are cut from one counting body
 * in which entry i holds the value i, so a lost or shifted word shows by its position.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "edid_file.h"
#include "scratch_dir.h"

namespace {

// A word is a byte when it is one or two hexadecimal digits and nothing else:
// a longer word would shift every byte after it, a sign or a prefix would
// make it some other value than the digits say.
TEST(EdidWord, OnlyOneOrTwoHexadecimalDigitsAreAByte)
{
    // The last two rows give 0, a valid byte, so success has to be read from the return value and
    // not from the number found.
    const std::pair<const char *, std::int32_t> bytes[] = {
        {"A5", 165}, {"a5", 165}, {"5", 5}, {"f", 15}, {"FF", 255}, {"00", 0}, {"0", 0},
    };
    for (const auto &[word, value] : bytes) {
        std::int32_t found = -1;
        EXPECT_TRUE(edid_word_value(word, std::strlen(word), &found)) << '"' << word << '"';
        EXPECT_EQ(found, value) << '"' << word << '"';
    }
    // 255 is refused for its three digits and the empty word for having none. The value must still
    // be -1 afterwards: a refused word leaves the caller's variable as it was.
    const char *const not_bytes[] = {"000", "0FF", "A15", "0x12", "0x", "FF,", "-1", "+5",
                                     "zz",  "5z",  "G0",  "255",  ""};
    for (const char *word : not_bytes) {
        std::int32_t found = -1;
        EXPECT_FALSE(edid_word_value(word, std::strlen(word), &found)) << '"' << word << '"';
        EXPECT_EQ(found, -1) << '"' << word << '"';
    }
}

// gtest builds a new fixture for each test, so scratch is ready before SetUp asks it for the path.
class EdidFile : public ::testing::Test {
protected:
    std::string path;

    ScratchDir scratch{"edid_file"};

    void SetUp() override { path = scratch.file("edid.txt"); }

    void write(const std::string &bytes)
    {
        // Binary mode and an explicit size put CR, LF, 1Ah and NUL bytes on disk just as the test
        // spells them.
        std::FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    // Loads the file; returns the status and fills block and token count.
    int load(EdidBlock *block, long *tokens, long *first_bad = nullptr)
    {
        EdidFileReport report{};
        const int status = edid_load_file(path.c_str(), block, &report);
        *tokens = report.tokens_read;
        if (first_bad != nullptr)
            *first_bad = report.first_bad_token;
        return status;
    }
};

// 00 01 02 ... 7F as two-digit tokens, each followed by `separator`.
std::string counting_body(const std::string &separator)
{
    std::string body;
    // Room for two digits and the closing NUL. With a one-character separator word n starts at
    // offset 3 * n, which the substr calls below rely on.
    char token[3];
    for (int i = 0; i < 128; ++i) {
        std::snprintf(token, sizeof token, "%02X", i);
        body += token;
        body += separator;
    }
    return body;
}

TEST_F(EdidFile, SeparatorsAndLineEndsDoNotMatter)
{
    const std::string bodies[] = {
        counting_body(" "),
        counting_body("  \n\n\t "),
        counting_body("\r\n"),
        counting_body("\n") + "trailing junk ignored",
        "\r" + counting_body(" "),           // a CR is dropped even before the first word
        " \n\t" + counting_body(" "),        // white space before the first word is skipped
    };
    for (const std::string &body : bodies) {
        write(body);
        EdidBlock block{};
        long tokens = 0;
        ASSERT_EQ(load(&block, &tokens), edid_file_ok);
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(block.entries[i], i) << "entry " << i;
    }
}

TEST_F(EdidFile, ACarriageReturnInsideATokenIsDropped)
{
    // Replaces the leading "00 " only. The CR vanishes and 1 and 2 join to 12h; if it split the
    // word, entry 1 would be 2 instead of 1.
    write("1\r2 " + counting_body(" ").substr(3));
    EdidBlock block{};
    long tokens = 0;
    ASSERT_EQ(load(&block, &tokens), edid_file_ok);
    EXPECT_EQ(block.entries[0], 0x12);
    EXPECT_EQ(block.entries[1], 1);
}

TEST_F(EdidFile, TheFirstWordThatIsNotAByteIsReported)
{
    const std::string full = counting_body(" ");
    // Indexes count from 0, and -1 means no bad word was met. The first 15 characters of full are
    // words 0 to 4, so the zz after them is word 5; the zz at the end must not replace it in the
    // report.
    const std::pair<std::string, long> cases[] = {
        {full, -1},
        {counting_body(""), 0},                            // 256 digits in a row are one word
        {full.substr(0, 5 * 3) + "zz " + full.substr(6 * 3) + "zz", 5},
        {full.substr(0, 127 * 3) + "-1", 127},
        {full.substr(0, 2 * 3) + "A15 " + full.substr(3 * 3), 2}, // would shift every later byte
        {full.substr(0, 3 * 3) + "000 0FF " + full.substr(5 * 3), 3},
        {full.substr(0, 9 * 3) + "0x12 " + full.substr(10 * 3), 9},
        {full.substr(0, 9 * 3) + "09, " + full.substr(10 * 3), 9},
        {std::string("0\0 \0") + full.substr(3), 0},       // UTF-16 text
    };
    for (const auto &[body, first_bad] : cases) {
        write(body);
        EdidBlock block{};
        long tokens = 0;
        long bad = -2;
        const int status = load(&block, &tokens, &bad);
        EXPECT_EQ(bad, first_bad) << body.substr(0, 12);
        // A bad word does not fail the load: the status stays ok and only the index tells of it.
        // With word 0 bad the status is not compared, as the 256 digits in a row make a single
        // token, too few for a block.
        if (first_bad != 0) {
            EXPECT_EQ(status, edid_file_ok) << body.substr(0, 12);
        }
    }
}

struct ShortCase {
    const char *name;
    std::string body;
    long tokens;
};

TEST_F(EdidFile, DataEndingBefore128TokensIsShort)
{
    const std::string full = counting_body(" ");
    // In the last row 13 characters stand before the 1Ah: four whole words and the 0 of 04, hence
    // five tokens.
    const ShortCase cases[] = {
        {"empty", "", 0},
        {"only blanks", "\n", 0},
        {"127 tokens", full.substr(0, 127 * 3), 127},
        {"127 and a blank", full.substr(0, 127 * 3) + " \n", 127},
        {"1Ah in the middle", full.substr(0, 10 * 3) + "\x1A" + full.substr(10 * 3), 10},
        // "0" before the 1Ah is a word of its own.
        {"1Ah inside a word", full.substr(0, 4 * 3 + 1) + "\x1A" + full.substr(4 * 3 + 1), 5},
    };
    for (const ShortCase &c : cases) {
        write(c.body);
        EdidBlock block{};
        long tokens = -1;
        EXPECT_EQ(load(&block, &tokens), edid_file_short) << c.name;
        EXPECT_EQ(tokens, c.tokens) << c.name;
    }
}

TEST_F(EdidFile, DataAfterA1AhAtTheEndIsIgnored)
{
    write(counting_body(" ") + "\x1A" + "garbage");
    EdidBlock block{};
    long tokens = 0;
    EXPECT_EQ(load(&block, &tokens), edid_file_ok);
}

TEST(EdidFileOpen, MissingFilesAndFoldersCannotBeOpened)
{
    EdidBlock block{};
    EdidFileReport report{};
    EXPECT_EQ(edid_load_file("/nonexistent/edid.txt", &block, &report), edid_file_cannot_open);
    // On Linux fopen can open a folder for reading and only the read fails, so this is a different
    // case from a missing name.
    EXPECT_EQ(edid_load_file("/tmp", &block, &report), edid_file_cannot_open);
}

} // namespace
