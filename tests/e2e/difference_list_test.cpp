// -d in the compare, update and patch modes: every byte in which the device
// and the file differ, one line each after the result line, with the field
// it belongs to; a patch says whether the block it read back is good now.
#include <cstdio>
#include <string>

#include "display_fixture.h"

namespace {

// The decode lines of one -d block, from the verdict to the next line that
// does not belong to it.
std::string after_decodes(const std::string &out)
{
    // Keeps the lines that belong to no decode: the result line, the difference list, a note.
    // Decode lines are recognised by two leading spaces or by " block 0: " or " block 1: "
    // anywhere in them. That also drops the verdict "read back block 0: good", so the patch test
    // checks that one on the unfiltered output.
    std::string rest;
    std::size_t at = 0;
    while (at < out.size()) {
        // One past the line feed, so each kept line still ends in its own and the result compares
        // directly with literals ending in \n.
        const std::size_t end = out.find('\n', at) + 1;
        const std::string line = out.substr(at, end - at);
        const bool decode = line.rfind("  ", 0) == 0 || line.find(" block 0: ") != std::string::npos ||
                            line.find(" block 1: ") != std::string::npos;
        if (!decode)
            rest += line;
        at = end;
    }
    return rest;
}

// Tests that set no EEPROM of their own count on the fixture's display holding these same bytes.
class DifferenceList : public DisplayRun {
protected:
    const Bytes device = sample_edid();
};

// The file's bytes at these offsets changed; every other byte the same.
Bytes changed(Bytes block, const std::vector<std::pair<int, int>> &changes)
{
    // The block is a copy, so the caller's bytes stay as they were. The checksum is not
    // recomputed: a caller that needs a valid block lists offset 127 itself or wraps the result in
    // with_checksum.
    for (const auto &[offset, value] : changes)
        block[static_cast<size_t>(offset)] = value;
    return block;
}

TEST_F(DifferenceList, CompareNamesEveryDifferingOffsetAndItsField)
{
    // The first case keeps the file valid: the serial byte goes up by one (10h to 11h) and the
    // checksum down by one (CEh to CDh). The third probes the edges of fields, such as 54 and 71
    // (36h and 47h), the first and last bytes of descriptor 1, with 72 already in descriptor 2.
    // Its byte 126 set to 1 makes the file announce an extension, which brings the closing note.
    struct Case {
        std::vector<std::pair<int, int>> changes; // offset, the file's byte
        int first;
        std::string list;
    };
    // sample_edid: serial 10h at 0Ch, checksum CEh, descriptors counting.
    const Case cases[] = {
        {{{12, 0x11}, {127, 0xCD}},
         12,
         "0Ch: device 10h, file 11h, serial number\n"
         "7Fh: device CEh, file CDh, checksum\n"},
        {{{0, 0x01}, {7, 0xFF}}, 0, "00h: device 00h, file 01h, header\n07h: device 00h, file FFh, header\n"},
        {{{8, 0x10}, {11, 0x00}, {16, 1}, {17, 0},  {19, 3},  {20, 0},  {22, 0},
          {23, 0},   {24, 0},    {25, 1}, {35, 1},  {38, 0},  {54, 0},  {71, 0},
          {72, 0},   {89, 0},    {90, 0}, {107, 0}, {108, 0}, {125, 0}, {126, 1}},
         8,
         "08h: device 6Bh, file 10h, manufacturer ID\n"
         "0Bh: device 43h, file 00h, product code\n"
         "10h: device 0Ch, file 01h, week of manufacture\n"
         "11h: device 22h, file 00h, year of manufacture\n"
         "13h: device 04h, file 03h, EDID version\n"
         "14h: device A5h, file 00h, video input definition\n"
         "16h: device 1Eh, file 00h, screen size\n"
         "17h: device 78h, file 00h, gamma\n"
         "18h: device 3Ah, file 00h, feature support\n"
         "19h: device 00h, file 01h, colour characteristics\n"
         "23h: device 00h, file 01h, established timings\n"
         "26h: device 01h, file 00h, standard timings\n"
         "36h: device 7Ah, file 00h, descriptor 1\n"
         "47h: device F1h, file 00h, descriptor 1\n"
         "48h: device F8h, file 00h, descriptor 2\n"
         "59h: device 6Fh, file 00h, descriptor 2\n"
         "5Ah: device 76h, file 00h, descriptor 3\n"
         "6Bh: device EDh, file 00h, descriptor 3\n"
         "6Ch: device F4h, file 00h, descriptor 4\n"
         "7Dh: device 6Bh, file 00h, descriptor 4\n"
         "7Eh: device 00h, file 01h, extension block count\n"
         "note: only the base block was compared; the file announces 1 extension block (-e takes it)\n"},
    };
    for (const Case &c : cases) {
        const std::string name = write_file("other.txt", hex_text(changed(device, c.changes)));
        const ProgramResult r = run({"-q", "-d", "-c", name});
        // The result line gives the first offset in decimal, the list gives it in hexadecimal:
        // index 12 is 0Ch.
        EXPECT_EQ(after_decodes(r.out),
                  "Device - file mismatch ERROR at index " + std::to_string(c.first) + "\n" + c.list);
        EXPECT_EQ(r.status, 1);
    }
}

TEST_F(DifferenceList, AMatchListsNothingAndNoDashDListsNothing)
{
    const std::string same = write_file("same.txt", hex_text(device));
    ProgramResult r = run({"-q", "-d", "-c", same});
    EXPECT_EQ(after_decodes(r.out), "Device and file match - no error\n");
    EXPECT_EQ(r.status, 0);
    const std::string other = write_file("other.txt", hex_text(changed(device, {{12, 0x11}})));
    r = run({"-q", "-c", other});
    // The whole output is compared here, not the filtered one, so a stray decode line would fail
    // too.
    EXPECT_EQ(r.out, "Device - file mismatch ERROR at index 12\n") << "without -d as ever";
}

// The list comes after the whole of the compare: the file's dump and decode
// first, then the result line.
TEST_F(DifferenceList, TheListFollowsTheResultLine)
{
    // The checksum is left at CEh while byte 13 grows by one, which is why the file's block is
    // expected to be damaged (checksum) below.
    const Bytes file = changed(device, {{13, 0x01}});
    const std::string name = write_file("other.txt", hex_text(file));
    const ProgramResult r = run({"-d", "-c", name});
    const std::string tail =
        "Device - file mismatch ERROR at index 13\n0Dh: device 00h, file 01h, serial number\n";
    // Stops the test before the subtraction below could wrap round on an output shorter than the
    // tail.
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_LT(r.out.find(file_dump(file)), r.out.find("file block 0: damaged (checksum)\n"));
}

TEST_F(DifferenceList, AnUpdateListsTheBytesItChanged)
{
    // The changes add 12h and 01h, so the checksum falls by 13h, from CEh to BBh.
    const Bytes file = with_checksum(changed(device, {{12, 0x22}, {15, 0x01}}));
    const std::string name = write_file("good.txt", hex_text(file));
    const ProgramResult r = run({"-q", "-d", "-f", name});
    // The device column shows the bytes from before the write: 10h is listed although the EEPROM
    // holds 22h by the end of the run.
    EXPECT_EQ(after_decodes(r.out), "Update successful\n"
                                    "0Ch: device 10h, file 22h, serial number\n"
                                    "0Fh: device 00h, file 01h, serial number\n"
                                    "7Fh: device CEh, file BBh, checksum\n");
    EXPECT_EQ(r.status, 0);
    // Compares the whole block, so a byte changed without being listed would show here.
    EXPECT_EQ(eeprom(0), file);
}

// On a part that kept its bytes, the list is what the display still lacks.
TEST_F(DifferenceList, AFailedUpdateListsWhatStillDiffers)
{
    output(0)["write_protect"] = true;
    // The serial byte grows by 12h, so the checksum wanted is CEh less 12h, BCh. The display keeps
    // CEh, and both offsets stay in the list.
    const Bytes file = with_checksum(changed(device, {{12, 0x22}}));
    const std::string name = write_file("good.txt", hex_text(file));
    const ProgramResult r = run({"-q", "-d", "-f", name});
    EXPECT_EQ(after_decodes(r.out), "Update FAILURE\n"
                                    "no byte changed: the EEPROM is probably write-protected\n"
                                    "0Ch: device 10h, file 22h, serial number\n"
                                    "7Fh: device CEh, file BCh, checksum\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(DifferenceList, TheExtensionBlocksOffsetsAreNamedWithDashE)
{
    const Bytes both = sample_edid_with_extension();
    output(0)["eeprom"] = hex_text(both);
    Bytes file = both;
    file[128] = 0x70;
    file[129] = 0x04;
    // Flipping bits makes these two bytes differ whatever the sample holds, so the expected lines
    // are formatted from the arrays instead of being written out.
    file[200] ^= 0xFF;
    file[255] ^= 0x01;
    const std::string name = write_file("both.txt", hex_text(file));
    const ProgramResult r = run({"-q", "-d", "-e", "-c", name});
    char lines[256];
    std::snprintf(lines, sizeof lines,
                  "80h: device 02h, file 70h, extension tag\n"
                  "81h: device 03h, file 04h, extension revision\n"
                  "C8h: device %02Xh, file %02Xh, extension data\n"
                  "FFh: device %02Xh, file %02Xh, extension checksum\n",
                  both[200], file[200], both[255], file[255]);
    EXPECT_EQ(after_decodes(r.out), std::string("Device - file mismatch ERROR at index 128\n") + lines);
    EXPECT_NE(r.out.find("file block 1: damaged (checksum)\n  DisplayID\n"), std::string::npos) << r.out;
}

// A header restored by -p leaves a checksum that holds only when it was
// made for the whole header; the read-back's verdict says which.
TEST_F(DifferenceList, APatchSaysWhetherTheBlockItReadBackIsGood)
{
    // The first block loses two FFh header bytes but keeps checksum CEh, so restoring the header
    // makes the sum right again. The second has its checksum made for the broken header, CCh,
    // which is two short once the header is back.
    const std::pair<Bytes, std::string> cases[] = {
        {changed(device, {{0, 0x00}, {1, 0x00}, {2, 0x00}}), "read back block 0: good\n"},
        {with_checksum(changed(device, {{1, 0x00}, {2, 0x00}})), "read back block 0: damaged (checksum)\n"},
    };
    for (const auto &[broken, verdict] : cases) {
        output(0)["eeprom"] = hex_text(broken);
        const ProgramResult r = run({"-q", "-d", "-p"});
        // The read-back verdict counts as a decode line and is filtered out, so empty means that
        // nothing else was printed.
        EXPECT_EQ(after_decodes(r.out), "") << "a patch that worked prints no result line";
        EXPECT_EQ(r.out.substr(r.out.size() - verdict.size()), verdict);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(run({"-q", "-p"}).out, "") << "without -d as ever";
    }
    output(0)["write_protect"] = true;
    // This block's checksum fits its broken header, so when the write fails the read-back has the
    // header alone to report.
    output(0)["eeprom"] = hex_text(cases[1].first);
    const ProgramResult r = run({"-q", "-d", "-p"});
    EXPECT_EQ(after_decodes(r.out), "failure while performing patch edid command\n");
    EXPECT_EQ(r.out.substr(r.out.find("failure while")),
              "failure while performing patch edid command\nread back block 0: damaged (header)\n");
    EXPECT_EQ(r.status, 1);
}

} // namespace
