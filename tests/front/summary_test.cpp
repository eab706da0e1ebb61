// The EDID summary on our own blocks: the sample files of the fictional
// monitors (the figures agree with what edid-decode prints for them) and
// blocks changed from them to show each rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edid/file_reader.h"
#include "edid/summary.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a sample with the project's own file reader, then narrows its 32-bit entries to one byte
// each. A failed load is recorded with EXPECT because ASSERT cannot return from a function with a
// result; the test then goes on with whatever the block holds.
Bytes sample(const char *name)
{
    EdidBlock block{};
    EdidFileReport report{};
    const std::string path = std::string(DDCEDID_SAMPLES_DIR) + "/" + name;
    EXPECT_EQ(edid_load_file(path.c_str(), &block, &report), edid_file_ok) << path;
    Bytes bytes;
    for (const std::int32_t entry : block.entries)
        bytes.push_back(static_cast<std::uint8_t>(entry));
    return bytes;
}

// Sets byte 127 so that all 128 bytes sum to 0 modulo 256. The outer remainder matters when the
// first 127 already sum to a multiple of 256: 256 - 0 would be 256, and becomes 0. The block must
// hold at least 128 bytes.
void fix_checksum(Bytes &b)
{
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += b[static_cast<size_t>(i)];
    b[127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

std::string text(const Bytes &b)
{
    char summary[edid_summary_size];
    edid_summary_text(b.data(), b.size(), summary, sizeof summary);
    return summary;
}

TEST(EdidSummary, TheSampleMonitors)
{
    EXPECT_EQ(text(sample("quill-19a.txt")), "ZQX model 6419 serial 66051 name \"Quill 19A\" checksum ok");
    EXPECT_EQ(text(sample("quill-24d.txt")), "ZQX model 9236 serial 284280 name \"Quill 24D\" checksum ok");
}

TEST(EdidSummary, ManufacturerLettersFiveBitsEach)
{
    // The two bytes form one big-endian word with the first letter in bits 14-10 and 1 standing
    // for A. 6C3Ah splits into 27, 1 and 26: 27 is past Z and prints as a question mark, the
    // others as A and Z.
    const struct {
        std::uint8_t high, low;
        const char *letters;
    } cases[] = {
        {0x04, 0x21, "AAA"}, {0x6B, 0x5A, "ZZZ"}, {0x6A, 0x38, "ZQX"}, {0x10, 0xAC, "DEL"},
        {0x00, 0x00, "???"}, {0x6C, 0x3A, "?AZ"}, {0xEA, 0x38, "ZQX"}, // bit 15 is not a letter bit
    };
    for (const auto &c : cases) {
        char letters[4];
        edid_manufacturer_id(c.high, c.low, letters);
        EXPECT_STREQ(letters, c.letters) << std::hex << int(c.high) << " " << int(c.low);
    }
}

TEST(EdidSummary, FieldsAreLittleEndianAndTheChecksumCoversAll128Bytes)
{
    Bytes b = sample("quill-19a.txt");
    // Bytes 10-11 become FFh FEh, read as FEFFh = 65279. The serial's bytes 12-15 go from 03 02 01
    // 00 to 01 02 01 FF, read as FF010201h = 4278256129, so a value above the signed 32-bit range
    // is covered too.
    b[10] = 0xFF;
    b[11] = 0xFE;
    b[12] = 0x01;
    b[15] = 0xFF;
    fix_checksum(b);
    EXPECT_EQ(text(b), "ZQX model 65279 serial 4278256129 name \"Quill 19A\" checksum ok");
    // Flipping one bit of the checksum byte moves the sum by 128 and touches no field, so only the
    // verdict may change.
    b[127] ^= 0x80;
    EXPECT_EQ(text(b), "ZQX model 65279 serial 4278256129 name \"Quill 19A\" checksum bad");
}

// The name is the text of the first display descriptor tagged FCh.
TEST(EdidSummary, TheMonitorNameDescriptor)
{
    const Bytes base = sample("quill-19a.txt"); // descriptors: timing, FDh, FCh at 90, FFh
    struct Case {
        const char *why;
        std::vector<std::pair<int, std::uint8_t>> changes;
        const char *name_part;
    };
    // The descriptor at 90 has its tag at 93 and its text at 95-107, thirteen bytes; "Quill 19A"
    // fills 95-103. The next descriptor starts at 108, so its tag is byte 111.
    const Case cases[] = {
        {"no FCh descriptor", {{93, 0xFE}}, "no name"},
        {"thirteen characters and no line feed",
         {{104, 'X'}, {105, 'Y'}, {106, 'Z'}, {107, '!'}},
         "name \"Quill 19AXYZ!\""},
        {"text cut at the line feed", {{97, 0x0A}}, "name \"Qu\""},
        {"bytes a terminal would not show", {{97, 0x07}, {98, 0xC3}}, "name \"Qu??l 19A\""},
        {"all blanks",
         {{95, ' '}, {96, ' '}, {97, ' '}, {98, ' '}, {99, ' '}, {100, ' '}, {101, ' '}, {102, ' '}, {103, ' '}},
         "name \"\""},
        // Bytes 0-1 nonzero: a detailed timing whose byte 3 happens to be FCh.
        {"a timing is not a descriptor", {{90, 0x01}}, "no name"},
        {"the first FCh wins", {{111, 0xFC}}, "name \"Quill 19A\""},
        {"a later FCh when the first is gone", {{93, 0xFE}, {111, 0xFC}}, "name \"QX19A000123\""},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case, so that changes do not add up.
        Bytes b = base;
        for (const auto &[offset, value] : c.changes)
            b[static_cast<size_t>(offset)] = value;
        fix_checksum(b);
        EXPECT_EQ(text(b), std::string("ZQX model 6419 serial 66051 ") + c.name_part + " checksum ok") << c.why;
    }
}

TEST(EdidSummary, OnlyTheFirst128BytesCount)
{
    Bytes b = sample("quill-24d.txt");
    const std::string whole = text(b);
    b.resize(256, 0x5A);
    EXPECT_EQ(text(b), whole) << "an extension block changes nothing";
    EXPECT_EQ(text(Bytes{}), "no EDID");
    b.resize(127);
    EXPECT_EQ(text(b), "short EDID of 127 bytes");
    EXPECT_FALSE(edid_summarise(b.data(), b.size()).complete);
    EXPECT_EQ(text(Bytes(1, 0)), "short EDID of 1 bytes");
}

} // namespace
