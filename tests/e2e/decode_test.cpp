// -d on the virtual display: after each block a verdict line and a short
// decode, quiet or not, whose facts agree with what edid-decode reads from
// the same bytes; damaged blocks say what is wrong with them.
#include <fstream>
#include <sstream>
#include <string>

#include "display_fixture.h"
#include "edid_decode_reference.h"

namespace {

class Decode : public DisplayRun {
protected:
    // The facts ddcedid-sim -q -d prints for the display's block, and
    // edid-decode's for the same bytes.
    std::pair<Facts, Facts> both_facts(const Bytes &eeprom, const std::vector<std::string> &args)
    {
        output(0)["eeprom"] = hex_text(eeprom);
        const std::string name = write_file("block.bin", binary_text(eeprom));
        const ProgramResult r = run(args);
        return {ddcedid_facts(r.out, "device"), edid_decode_facts(dir + "/" + name)};
    }
};

// The whole output of a -d run, so that its form is pinned once.
TEST_F(Decode, TheDeviceBlockIsJudgedAndDecodedAfterItsDump)
{
    const Bytes block = sample_file("quill-24d.txt");
    output(0)["eeprom"] = hex_text(block);
    const std::string decode = "device block 0: good\n"
                               "  header ok\n"
                               "  checksum ok\n"
                               "  EDID version 1.4\n"
                               "  manufacturer ZQX\n"
                               "  product code 9236\n"
                               "  serial number 284280\n"
                               "  made in week 36 of 2023\n"
                               "  monitor name \"Quill 24D\"\n"
                               "  serial text \"QX24D004567\"\n"
                               "  screen size 53 cm x 30 cm\n"
                               "  preferred timing 1920x1080 at 60 Hz, 148.50 MHz\n"
                               "  extension blocks 0\n";
    const std::string no_file = "no input file specified - no update check performed\n";
    ProgramResult r = run({"-d"});
    EXPECT_EQ(r.out, usage_text() + device_dump(block) + decode + no_file);
    EXPECT_EQ(r.status, 0);
    r = run({"-q", "-d"});
    EXPECT_EQ(r.out, decode + no_file) << "the decode is shown under -q too";
    EXPECT_EQ(r.status, 0);
}

// 1920x1080 interlaced at 74.25 MHz: 540 lines a field, 22 of blanking.
Bytes with_interlaced_timing(Bytes block)
{
    const int timing[18] = {0x01, 0x1D, 0x80, 0x18, 0x71, 0x1C, 0x16, 0x20, 0x58,
                            0x2C, 0x25, 0x00, 0x10, 0x09, 0x00, 0x00, 0x00, 0x9E};
    std::copy(timing, timing + 18, block.begin() + 54);
    return with_checksum(block);
}

TEST_F(Decode, TheSampleBlocksAgreeWithEdidDecodeFieldByField)
{
    const std::pair<const char *, Bytes> blocks[] = {
        {"quill-19a.txt", sample_file("quill-19a.txt")},
        {"quill-24d.txt", sample_file("quill-24d.txt")},
        {"an interlaced timing", with_interlaced_timing(sample_file("quill-24d.txt"))},
    };
    for (const auto &[name, block] : blocks) {
        const auto [ours, reference] = both_facts(block, {"-q", "-d"});
        EXPECT_EQ(ours, reference) << name;
        EXPECT_EQ(ours.size(), 11u) << name << ": every field decoded";
    }
    EXPECT_EQ(both_facts(blocks[2].second, {"-q", "-d"}).first.at("timing"),
              "1920x1080 interlaced at 60 Hz, 74.25 MHz");
}

// Bytes 21 and 22 with a 0 among them: from EDID 1.4 on the other one is the
// aspect ratio, before it the size is undefined; both 0 leave it undefined in
// either. Each as edid-decode reads it, and the line -d prints.
TEST_F(Decode, AScreenSizeWithAZeroIsReadAsEdidDecodeReadsIt)
{
    struct Case {
        int revision;
        int width;
        int height;
        const char *line;
    };
    const Case cases[] = {
        {4, 53, 30, "screen size 53 cm x 30 cm"},
        {4, 0, 0, "screen size not given"},
        {4, 79, 0, "screen size not given, aspect ratio 1.78 (landscape)"},
        {4, 1, 0, "screen size not given, aspect ratio 1.00 (landscape)"},
        {4, 255, 0, "screen size not given, aspect ratio 3.54 (landscape)"},
        {4, 0, 79, "screen size not given, aspect ratio 0.56 (portrait)"},
        {4, 0, 61, "screen size not given, aspect ratio 0.62 (portrait)"}, // 0.625
        {4, 0, 1, "screen size not given, aspect ratio 1.00 (portrait)"},
        {4, 0, 255, "screen size not given, aspect ratio 0.28 (portrait)"},
        {3, 79, 0, "screen size not given"},
        {3, 0, 79, "screen size not given"},
        {3, 0, 0, "screen size not given"},
    };
    for (const Case &c : cases) {
        Bytes block = sample_file("quill-24d.txt");
        block[19] = c.revision;
        block[21] = c.width;
        block[22] = c.height;
        block = with_checksum(block);
        const std::string label = "EDID 1." + std::to_string(c.revision) + ", " + std::to_string(c.width) +
                                  " x " + std::to_string(c.height);
        const auto [ours, reference] = both_facts(block, {"-q", "-d"});
        EXPECT_EQ(ours.at("size"), reference.at("size")) << label;
        EXPECT_NE(run({"-q", "-d"}).out.find("\n  " + std::string(c.line) + "\n"), std::string::npos) << label;
    }
}

// The fixture's blocks fill their descriptors with a counting pattern: the
// first is an interlaced timing with 234-line borders, which edid-decode
// leaves out of the frame, so its refresh is not compared.
Facts without_timing(Facts facts)
{
    facts.erase("timing");
    return facts;
}

TEST_F(Decode, AnExtensionBlockIsNamedByItsTagWithDashE)
{
    const Bytes both = sample_edid_with_extension();
    const auto [ours, reference] = both_facts(both, {"-q", "-d", "-e"});
    EXPECT_EQ(without_timing(ours), without_timing(reference));
    EXPECT_EQ(ours.at("block 1"), "CTA-861 revision 3");
    const ProgramResult r = run({"-q", "-d"});
    EXPECT_NE(r.out.find("\n  extension blocks 1 (not read)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("device block 1"), std::string::npos) << "only -e reads it";
}

// Damages people report, each judged by the verdict line and the header and
// checksum lines; the other facts still agree with edid-decode, which reads
// every block that has its header.
TEST_F(Decode, DamagedBlocksSayWhatIsWrong)
{
    const Bytes good = sample_file("quill-19a.txt"); // checksum BEh
    struct Case {
        const char *why;
        std::vector<std::pair<int, int>> changes;
        const char *verdict;
        const char *header;
        const char *checksum;
    };
    const Case cases[] = {
        {"good", {}, "good", "header ok", "checksum ok"},
        {"checksum byte off by one",
         {{127, 0xBF}},
         "damaged (checksum)",
         "header ok",
         "checksum bad: bytes 0 to 126 add up to 42h, byte 127 should be BEh"},
        {"one flipped bit in the serial number",
         {{12, 0x07}},
         "damaged (checksum)",
         "header ok",
         "checksum bad: bytes 0 to 126 add up to 46h, byte 127 should be BAh"},
        {"16 erased bytes of descriptor 2",
         {{72, 0},
          {73, 0},
          {74, 0},
          {75, 0},
          {76, 0},
          {77, 0},
          {78, 0},
          {79, 0},
          {80, 0},
          {81, 0},
          {82, 0},
          {83, 0},
          {84, 0},
          {85, 0},
          {86, 0},
          {87, 0}},
         "damaged (checksum)",
         "header ok",
         "checksum bad: bytes 0 to 126 add up to BBh, byte 127 should be 45h"},
        {"16 bytes erased to FFh",
         {{16, 0xFF},
          {17, 0xFF},
          {18, 0xFF},
          {19, 0xFF},
          {20, 0xFF},
          {21, 0xFF},
          {22, 0xFF},
          {23, 0xFF},
          {24, 0xFF},
          {25, 0xFF},
          {26, 0xFF},
          {27, 0xFF},
          {28, 0xFF},
          {29, 0xFF},
          {30, 0xFF},
          {31, 0xFF}},
         "damaged (checksum)",
         "header ok",
         "checksum bad: bytes 0 to 126 add up to AAh, byte 127 should be 56h"},
        {"a zeroed header",
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}},
         "damaged (header, checksum)",
         "header bad: bytes 1, 2, 3, 4, 5, 6 wrong",
         "checksum bad: bytes 0 to 126 add up to 48h, byte 127 should be B8h"},
        {"one mangled header byte",
         {{7, 0x01}},
         "damaged (header, checksum)",
         "header bad: byte 7 wrong",
         "checksum bad: bytes 0 to 126 add up to 43h, byte 127 should be BDh"},
    };
    for (const Case &c : cases) {
        Bytes block = good;
        for (const auto &[offset, value] : c.changes)
            block[static_cast<size_t>(offset)] = value;
        output(0)["eeprom"] = hex_text(block);
        const ProgramResult r = run({"-q", "-d"});
        EXPECT_EQ(r.out.substr(0, r.out.find("  EDID version")),
                  std::string("device block 0: ") + c.verdict + "\n  " + c.header + "\n  " + c.checksum + "\n")
            << c.why;
        EXPECT_EQ(r.status, 0) << c.why << ": a damaged block is shown, not refused";
        auto [ours, reference] = both_facts(block, {"-q", "-d"});
        // edid-decode reads nothing more from a block without its header.
        if (reference.count("no header") != 0)
            ours = {{"no header", ours["no header"]}}, reference = {{"no header", "yes"}};
        EXPECT_EQ(ours, reference) << c.why;
    }
}

// A text field with a byte no terminal shows, and a manufacturer letter code
// outside A to Z, are damage: named in the verdict and on the field's line,
// where edid-decode stops the text and fails the EDID. Each checksum holds,
// so that the damage is the field's alone.
TEST_F(Decode, DamagedTextFieldsAreNamedAsEdidDecodeFailsThem)
{
    const Bytes good = sample_file("quill-19a.txt");
    const int name_text = 54 + 2 * 18 + 5; // descriptor 3 holds the name
    const int serial_text = 54 + 3 * 18 + 5;
    struct Case {
        const char *why;
        std::vector<std::pair<int, int>> changes;
        const char *verdict;
        const char *line; // the field's line of the decode
    };
    const Case cases[] = {
        {"an escape in the name",
         {{name_text + 3, 0x1B}},
         "damaged (monitor name)",
         "  monitor name: byte 3 of 13 is not printable (1Bh)\n"},
        {"DEL first in the name",
         {{name_text, 0x7F}},
         "damaged (monitor name)",
         "  monitor name: byte 0 of 13 is not printable (7Fh)\n"},
        {"a Latin-1 letter in the serial text",
         {{serial_text + 10, 0xE9}},
         "damaged (serial text)",
         "  serial text: byte 10 of 13 is not printable (E9h)\n"},
        {"a zero byte in the serial text",
         {{serial_text + 2, 0x00}},
         "damaged (serial text)",
         "  serial text: byte 2 of 13 is not printable (00h)\n"},
        {"letter code 0 first",
         {{8, 0x03}},
         "damaged (manufacturer)",
         "  manufacturer: letter 1 is code 0, not A to Z\n"},
        {"letter code 0 last",
         {{9, 0x40}},
         "damaged (manufacturer)",
         "  manufacturer: letter 3 is code 0, not A to Z\n"},
        {"letter code 31 in the middle",
         {{8, 0x6B}, {9, 0xF8}},
         "damaged (manufacturer)",
         "  manufacturer: letter 2 is code 31, not A to Z\n"},
        {"a bad letter and a bad name",
         {{8, 0x03}, {name_text + 1, 0x09}},
         "damaged (manufacturer, monitor name)",
         "  monitor name: byte 1 of 13 is not printable (09h)\n"},
    };
    for (const Case &c : cases) {
        Bytes block = good;
        for (const auto &[offset, value] : c.changes)
            block[static_cast<size_t>(offset)] = value;
        block = with_checksum(block);
        output(0)["eeprom"] = hex_text(block);
        const ProgramResult r = run({"-q", "-d"});
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), std::string("device block 0: ") + c.verdict + "\n")
            << c.why;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.why << "\n" << r.out;
        EXPECT_EQ(r.status, 0) << c.why;
        const auto [ours, reference] = both_facts(block, {"-q", "-d"});
        EXPECT_EQ(ours, reference) << c.why;
    }
}

} // namespace
