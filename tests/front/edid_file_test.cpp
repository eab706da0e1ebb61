#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "edid_file.h"

namespace {

struct TokenCase {
    const char *token;
    std::int32_t value;
};

TEST(EdidToken, ConvertsTwoCharactersAsBase16)
{
    const TokenCase cases[] = {
        {"A5", 165}, {"a5", 165}, {"5 ", 5}, {" 5", 5}, {"  ", 0}, {"-1", -1}, {"0x", 0},
        {"0X", 0},   {"zz", 0},   {"5z", 5}, {"-f", -15}, {"+5", 5}, {"FF", 255}, {"00", 0},
        {"\t7", 7},  {"x5", 0},
    };
    for (const TokenCase &c : cases)
        EXPECT_EQ(edid_token_value(c.token[0], c.token[1]), c.value) << '"' << c.token << '"';
}

TEST(EdidToken, OnlyHexadecimalBytesArePlain)
{
    const std::pair<const char *, bool> cases[] = {
        {"A5", true},  {"a5", true},  {"00", true},  {"5 ", true},  {"5\t", true},
        {"5\n", true}, {"zz", false}, {"-1", false}, {"0x", false}, {"+5", false},
        {" 5", false}, {"  ", false}, {"5z", false}, {"G0", false}, {"\0\0", false},
        {"0\0", false},
    };
    for (const auto &[token, plain] : cases)
        EXPECT_EQ(edid_token_is_plain(token[0], token[1]), plain) << '"' << token << '"';
}

class EdidFile : public ::testing::Test {
protected:
    std::string path;

    void SetUp() override
    {
        char name[] = "/tmp/edid_file_test_XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path = name;
    }
    void TearDown() override { std::remove(path.c_str()); }

    void write(const std::string &bytes)
    {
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
        counting_body(""),                   // 256 digits in a row
        counting_body("\n") + "trailing junk ignored",
        "\r" + counting_body(" "),           // a CR is dropped even before the first token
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
    write("1\r2 " + counting_body(" ").substr(3));
    EdidBlock block{};
    long tokens = 0;
    ASSERT_EQ(load(&block, &tokens), edid_file_ok);
    EXPECT_EQ(block.entries[0], 0x12);
    EXPECT_EQ(block.entries[1], 1);
}

TEST_F(EdidFile, ALeadingBlankBelongsToTheFirstTokenAndShiftsEveryByte)
{
    write(" 00 FF FF FF FF FF FF 00 " + counting_body(" ").substr(8 * 3));
    EdidBlock block{};
    long tokens = 0;
    ASSERT_EQ(load(&block, &tokens), edid_file_ok);
    EXPECT_EQ(block.entries[0], 0);    // " 0"
    EXPECT_EQ(block.entries[1], 0);    // "0 " then blank skipped
    EXPECT_EQ(block.entries[2], 0xFF); // "FF"
    EXPECT_EQ(block.entries[8], 0);    // "00"
    EXPECT_EQ(block.entries[9], 8);    // offset 8's token lands in entry 9
}

TEST_F(EdidFile, TheFirstTokenThatIsNotAPlainByteIsReported)
{
    const std::string full = counting_body(" ");
    const std::pair<std::string, long> cases[] = {
        {full, -1},
        {counting_body(""), -1},
        {" " + full, 0},                                   // the leading blank shifts every byte
        {full.substr(0, 5 * 3) + "zz " + full.substr(6 * 3) + "zz", 5},
        {full.substr(0, 127 * 3) + "-1", 127},
        {std::string(256, '\0'), 0},                       // binary data
    };
    for (const auto &[body, first_bad] : cases) {
        write(body);
        EdidBlock block{};
        long tokens = 0;
        long bad = -2;
        ASSERT_EQ(load(&block, &tokens, &bad), edid_file_ok) << body.substr(0, 12);
        EXPECT_EQ(bad, first_bad) << body.substr(0, 12);
    }
}

TEST_F(EdidFile, TokensKeepTheirWholeSignedValue)
{
    write("-1 " + counting_body(" ").substr(3));
    EdidBlock block{};
    long tokens = 0;
    ASSERT_EQ(load(&block, &tokens), edid_file_ok);
    EXPECT_EQ(block.entries[0], -1);
}

struct ShortCase {
    const char *name;
    std::string body;
    long tokens;
};

TEST_F(EdidFile, DataEndingBefore128TokensIsShort)
{
    const std::string full = counting_body(" ");
    const ShortCase cases[] = {
        {"empty", "", 0},
        {"only blanks", "\n", 0},
        {"127 tokens", full.substr(0, 127 * 3), 127},
        {"127 and a half", full.substr(0, 127 * 3 + 1), 127},
        {"1Ah in the middle", full.substr(0, 10 * 3) + "\x1A" + full.substr(10 * 3), 10},
        {"1Ah inside a token", full.substr(0, 4 * 3 + 1) + "\x1A" + full.substr(4 * 3 + 1), 4},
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
    EXPECT_EQ(edid_load_file("/tmp", &block, &report), edid_file_cannot_open);
}

} // namespace
