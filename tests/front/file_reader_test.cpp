#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "edid/file_reader.h"
#include "scratch_dir.h"

namespace {

// A word is a byte when it is one or two hexadecimal digits and nothing else:
// a longer word would shift every byte after it, a sign or a prefix would
// make it some other value than the digits say.
TEST(EdidWord, OnlyOneOrTwoHexadecimalDigitsAreAByte)
{
    const std::pair<const char *, std::int32_t> bytes[] = {
        {"A5", 165}, {"a5", 165}, {"5", 5}, {"f", 15}, {"FF", 255}, {"00", 0}, {"0", 0},
    };
    for (const auto &[word, value] : bytes) {
        std::int32_t found = -1;
        EXPECT_TRUE(edid_word_value(word, std::strlen(word), &found)) << '"' << word << '"';
        EXPECT_EQ(found, value) << '"' << word << '"';
    }
    const char *const not_bytes[] = {"000", "0FF", "A15", "0x12", "0x",  "FF,", "-1",
                                     "+5",  "zz",  "5z",  "G0",   "255", ""};
    for (const char *word : not_bytes) {
        std::int32_t found = -1;
        EXPECT_FALSE(edid_word_value(word, std::strlen(word), &found)) << '"' << word << '"';
        EXPECT_EQ(found, -1) << '"' << word << '"';
    }
}

class EdidFile : public ::testing::Test {
protected:
    std::string path;

    ScratchDir scratch{"edid_file"};

    void SetUp() override { path = scratch.file("edid.txt"); }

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
        counting_body("\r"), // a CR alone ends a line too
        counting_body("\n\r"),
        counting_body("\r\r\n"),
        "\r" + counting_body(" "),    // a CR before the first word is a line end
        " \n\t" + counting_body(" "), // white space before the first word is skipped
        counting_body(" ") + "\x1A" + "trailing junk after the end of the data",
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

// A CR ends a line wherever it stands, so it splits a word: a file whose
// lines end in CR alone never has its bytes run together.
TEST_F(EdidFile, ACarriageReturnInsideAWordSplitsIt)
{
    write("1\r2 " + counting_body(" ").substr(3));
    EdidBlock block{};
    long tokens = 0;
    ASSERT_EQ(load(&block, &tokens), edid_file_ok);
    EXPECT_EQ(block.entries[0], 0x1);
    EXPECT_EQ(block.entries[1], 0x2);
    EXPECT_EQ(block.entries[2], 1);
}

TEST_F(EdidFile, TheFirstWordThatIsNotAByteIsReported)
{
    const std::string full = counting_body(" ");
    const std::pair<std::string, long> cases[] = {
        {full, -1},
        {counting_body(""), 0}, // 256 digits in a row are one word
        {full.substr(0, 5 * 3) + "zz " + full.substr(6 * 3) + "zz", 5},
        {full.substr(0, 127 * 3) + "-1", 127},
        {full.substr(0, 2 * 3) + "A15 " + full.substr(3 * 3), 2}, // would shift every later byte
        {full.substr(0, 3 * 3) + "000 0FF " + full.substr(5 * 3), 3},
        {full.substr(0, 9 * 3) + "0x12 " + full.substr(10 * 3), 9},
        {full.substr(0, 9 * 3) + "09, " + full.substr(10 * 3), 9},
        {std::string("0\0 \0") + full.substr(3), 0}, // UTF-16 text
        // Every word must be a byte, those after the 128 too.
        {full + "trailing junk", 128},
        {full + "00 FF\n; a comment", 130},
        {full + full + "0x12", 256},
        {full + std::string(3, '\0'), 128}, // NUL padding
        {full + "00\r" + "FF\r" + "G0\r", 130},
    };
    for (const auto &[body, first_bad] : cases) {
        write(body);
        EdidBlock block{};
        long tokens = 0;
        long bad = -2;
        const int status = load(&block, &tokens, &bad);
        EXPECT_EQ(bad, first_bad) << body.substr(0, 12) << " (" << first_bad << ")";
        if (first_bad != 0) {
            EXPECT_EQ(status, edid_file_ok) << body.substr(0, 12) << " (" << first_bad << ")";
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

// The name alone makes a file binary only when it ends in .bin, in either
// case (DOS names are upper case).
TEST(EdidFileName, OnlyTheSuffixBinMakesAFileBinary)
{
    const std::pair<const char *, bool> names[] = {
        {"edid.bin", true},  {"EDID.BIN", true},  {"a.Bin", true},         {".bin", true},
        {"C:\\E.BIN", true}, {"edid.bix", false}, {"edid.bim", false},     {"edid.xin", false},
        {"edid.bi", false},  {"edidbin", false},  {"edid.bin.txt", false}, {"edid.bin ", false},
        {"bin", false},      {"", false},
    };
    for (const auto &[name, binary] : names)
        EXPECT_EQ(edid_name_is_binary(name), binary) << '"' << name << '"';
}

struct AnyFileCase {
    const char *what;
    std::string body;
    const char *name;
    EdidFileStatus status;
};

// UTF-16 or UTF-32 of text (the dump's hex line, say): units of 2 or 4
// bytes, the character's byte first or last.
std::string wide(const std::string &text, int width, bool big_endian, bool mark)
{
    std::string out;
    const auto put = [&](unsigned value) {
        for (int i = 0; i < width; ++i)
            out += static_cast<char>((value >> (8 * (big_endian ? width - 1 - i : i))) & 0xFF);
    };
    if (mark)
        put(0xFEFF);
    for (const char c : text)
        put(static_cast<unsigned char>(c));
    return out;
}

// Text in another encoding is never read as bytes, whatever its length or
// name; bytes that merely begin like it are.
TEST(EdidAnyFile, TextInAWideEncodingIsNeverBytes)
{
    ScratchDir scratch{"edid_any_file"};
    const std::string text = counting_body(" ");
    std::string edid(128, '\0');
    const unsigned char header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (int i = 0; i < 128; ++i)
        edid[static_cast<std::size_t>(i)] = static_cast<char>(i < 8 ? header[i] : i);
    const AnyFileCase cases[] = {
        {"UTF-16LE, mark", wide(text, 2, false, true), "e.txt", edid_file_utf16},
        {"UTF-16BE, mark", wide(text, 2, true, true), "e.txt", edid_file_utf16},
        {"UTF-16BE, 768 bytes", wide(text, 2, true, false), "e.txt", edid_file_utf16},
        {"UTF-16LE", wide(text, 2, false, false), "e.txt", edid_file_utf16},
        {"UTF-16BE named .bin", wide(text, 2, true, false), "e.bin", edid_file_utf16},
        {"UTF-16LE of other text", wide("# EDID of the desk monitor\n" + text, 2, false, false), "e.txt",
         edid_file_utf16},
        {"a mark alone", "\xFF\xFE", "e.txt", edid_file_utf16},
        {"UTF-32BE, mark", wide(text, 4, true, true), "e.txt", edid_file_utf32},
        {"UTF-32LE, mark", wide(text, 4, false, true), "e.txt", edid_file_utf32},
        {"UTF-32BE", wide(text, 4, true, false), "e.txt", edid_file_utf32},
        {"UTF-32LE", wide(text, 4, false, false), "e.txt", edid_file_utf32},
        {"NUL bytes before text", std::string(100, '\0') + text + std::string(28, '\0'), "e.txt",
         edid_file_nul_text},
        {"NUL bytes and blanks only", std::string(64, '\0') + std::string(64, ' '), "e.txt", edid_file_ok},
        {"NUL bytes before text, named .bin", std::string(128, '\0') + text, "e.bin", edid_file_ok},
        {"a binary EDID", edid, "e.txt", edid_file_ok},
        {"a binary EDID named .bin", edid, "E.BIN", edid_file_ok},
        {"zero bytes", std::string(128, '\0'), "e.txt", edid_file_ok},
        {"one UTF-16 unit",
         std::string("\0"
                     "0",
                     2),
         "e.txt", edid_file_nul_text},
        {"ASCII text", text, "e.txt", edid_file_ok},
    };
    for (const AnyFileCase &c : cases) {
        const std::string path = scratch.file(c.name);
        scratch.write(c.name, c.body);
        EdidBlock block{};
        EdidFileReport report{};
        EXPECT_EQ(edid_load_any_file(path.c_str(), &block, 128, &report), c.status) << c.what;
        std::remove(path.c_str());
    }
}

TEST(EdidFileOpen, MissingFilesAndFoldersCannotBeOpened)
{
    EdidBlock block{};
    EdidFileReport report{};
    EXPECT_EQ(edid_load_file("/nonexistent/edid.txt", &block, &report), edid_file_cannot_open);
    EXPECT_EQ(edid_load_file("/tmp", &block, &report), edid_file_cannot_open);
}

} // namespace
