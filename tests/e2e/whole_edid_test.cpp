// EDIDs of more than two blocks, on a virtual display whose EEPROM holds more
// than 256 bytes and so answers at the E-DDC segment pointer: -e and -s take
// every block byte 126 announces; without -e a compare or update says what
// it left out; a backup is whole or not there.
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "display_fixture.h"

namespace {

const char *const no_file = "no input file specified - no update check performed\n";

// An EDID extension block holding an empty DisplayID 1.3 section: the
// section's own checksum at byte 5, the block's at 127.
Bytes displayid_block()
{
    Bytes b(128, 0);
    b[0] = 0x70;
    b[1] = 0x13; // DisplayID 1.3
    b[5] = 0x100 - 0x13;
    return with_checksum(b);
}

// A base block announcing two extension blocks, a CTA-861 block, a DisplayID
// block: 384 bytes.
Bytes three_blocks(int variant = 0)
{
    Bytes edid = sample_edid(variant);
    edid[126] = 2;
    edid = with_checksum(edid);
    const Bytes cta = sample_extension(variant);
    const Bytes displayid = displayid_block();
    edid.insert(edid.end(), cta.begin(), cta.end());
    edid.insert(edid.end(), displayid.begin(), displayid.end());
    return edid;
}

Bytes block_of(const Bytes &edid, int k)
{
    return Bytes(edid.begin() + 128 * k, edid.begin() + 128 * (k + 1));
}

// The dump of a run: the title, then one line per block.
std::string dump(const std::string &title, const Bytes &edid)
{
    std::string text = "\n" + title + ":\n";
    for (std::size_t k = 0; k < edid.size() / 128; ++k)
        text += hex_text(block_of(edid, static_cast<int>(k))) + "\n";
    return text;
}

// One text line per block, as -s keeps them.
std::string backup_text(const Bytes &edid)
{
    return dump("x", edid).substr(4);
}

std::string edid_decode_output(const std::string &path)
{
    const std::string command = std::string(EDID_DECODE_PATH) + " '" + path + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    std::array<char, 512> chunk{};
    while (pipe && std::fgets(chunk.data(), chunk.size(), pipe.get()) != nullptr)
        text += chunk.data();
    return text;
}

class WholeEdid : public DisplayRun {
protected:
    const Bytes edid = three_blocks();
    Bytes image; // the EEPROM: two segments, the fourth block erased

    void SetUp() override
    {
        DisplayRun::SetUp();
        image = edid;
        image.resize(512, 0xFF);
        output(0)["eeprom"] = hex_text(image);
    }


    bool exists(const std::string &name) { return std::ifstream(dir + "/" + name).good(); }
};

TEST_F(WholeEdid, DashEShowsEveryBlock)
{
    const ProgramResult r = run({"-e"});
    EXPECT_EQ(r.out, usage_text() + dump("EDID read from device", edid) + no_file);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(eeprom(0), image);
}

// With or without -e, the backup is the three blocks; edid-decode reads all
// three from the binary one.
TEST_F(WholeEdid, ABackupHoldsEveryBlockTheDisplayAnnounces)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-q", "-s", "plain.txt"}, {"-q", "-e", "-s", "with-e.txt"}}) {
        const ProgramResult r = run(args);
        EXPECT_EQ(r.out, no_file) << args[2];
        EXPECT_EQ(r.status, 0) << args[2];
        EXPECT_EQ(read_file(args.back()), backup_text(edid)) << args.back();
    }
    ProgramResult r = run({"-q", "-s", "whole.bin"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file("whole.bin"), binary_text(edid));
    const std::string decoded = edid_decode_output(dir + "/whole.bin");
    EXPECT_NE(decoded.find("Block 1, CTA-861 Extension Block"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("Block 2, DisplayID Extension Block"), std::string::npos) << decoded;

    r = run({"-q", "-e", "-c", "whole.bin"});
    EXPECT_EQ(r.out, "Device and file match - no error\n");
    EXPECT_EQ(eeprom(0), image) << "reads only";
}

TEST_F(WholeEdid, ATwoBlockEdidIsBackedUpWholeWithoutDashE)
{
    const Bytes two = sample_edid_with_extension();
    output(0)["eeprom"] = hex_text(two);
    const ProgramResult r = run({"-q", "-s", "two.txt"});
    EXPECT_EQ(r.out, no_file);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file("two.txt"), backup_text(two));
}

// A byte that reads otherwise the second time: whichever block it lies in,
// no backup is kept and no mode runs.
TEST_F(WholeEdid, TwoReadsThatDifferKeepNoBackup)
{
    const std::string other = write_file("other.txt", hex_text(sample_edid(1)));
    for (const int offset : {0x20, 0x105}) {
        output(0)["unsteady_byte"] = offset;
        const std::string name = "b" + std::to_string(offset) + ".txt";
        const ProgramResult r = run({"-q", "-s", name, "-f", other});
        EXPECT_EQ(r.out, "the display gave different bytes in two reads of block " +
                             std::to_string(offset / 128) + ": no backup kept\n")
            << offset;
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(exists(name)) << offset;
        EXPECT_EQ(eeprom(0), image) << "no update after it";
    }
}

TEST_F(WholeEdid, DashECComparesEveryBlock)
{
    Bytes other = edid;
    other[300] ^= 0x01;
    const std::string name = write_file("other.txt", hex_text(other));
    ProgramResult r = run({"-q", "-e", "-c", name});
    EXPECT_EQ(r.out, "Device - file mismatch ERROR at index 300\n");
    EXPECT_EQ(r.status, 1);
    r = run({"-q", "-e", "-d", "-c", name});
    const std::string line = "12Ch: device 00h, file 01h, extension data\n";
    ASSERT_GE(r.out.size(), line.size());
    EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line);
    r = run({"-q", "-c", name});
    EXPECT_EQ(r.out, "Device and file match - no error\nnote: only the base block was compared; "
                     "the display and the file announce 2 extension blocks (-e takes them)\n");
    EXPECT_EQ(r.status, 0) << "the note leaves the status as it is";
}

TEST_F(WholeEdid, DashDJudgesAndNamesEveryBlock)
{
    const ProgramResult r = run({"-q", "-e", "-d"});
    EXPECT_NE(r.out.find("  extension blocks 2: CTA-861 revision 3, DisplayID\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("device block 1: good\n  CTA-861 revision 3\n  checksum ok\n"
                         "device block 2: good\n  DisplayID\n  checksum ok\n" +
                         std::string(no_file)),
              std::string::npos)
        << r.out;
    const ProgramResult without_e = run({"-q", "-d"});
    EXPECT_NE(without_e.out.find("  extension blocks 2 (not read)\n"), std::string::npos);
}

TEST_F(WholeEdid, TheListCountsTheBlocksAndNamesTheirKinds)
{
    output(1)["eeprom"] = hex_text(sample_edid_with_extension());
    const ProgramResult r = run({"-l"});
    const std::string summary = "ZYX model 17185 serial 16 no name checksum ok";
    EXPECT_EQ(r.out, "-m 0: virtual-0 port-0 connected " + summary +
                         ", 3 blocks: CTA-861 revision 3, DisplayID\n"
                         "-m 1: virtual-1 port-1 connected " +
                         summary + ", 2 blocks: CTA-861 revision 3\n");
}

// Writes stay within the first 256 bytes. A file of three blocks is written
// when the display holds its third block already, every block read back;
// one whose third block differs is refused before anything is written. One
// of two is written, and the blocks beyond stay as they were.
TEST_F(WholeEdid, AnUpdateWritesTheFirstTwoBlocksAtMost)
{
    Bytes other_third = three_blocks(1);
    other_third[300] ^= 0x01;
    const std::string refused = write_file("refused.txt", hex_text(other_third));
    ProgramResult r = run({"-q", "-e", "-f", refused});
    EXPECT_EQ(r.out, "the file differs from the display in block 2, and ddcedid writes the first 256 "
                     "bytes only: nothing written\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(eeprom(0), image);

    const Bytes three = three_blocks(1);
    const std::string name3 = write_file("three.txt", hex_text(three));
    r = run({"-q", "-e", "-f", name3});
    EXPECT_EQ(r.out, "Update successful\n");
    EXPECT_EQ(r.status, 0);
    Bytes expected = three;
    expected.insert(expected.end(), image.begin() + 384, image.end());
    EXPECT_EQ(eeprom(0), expected);

    const Bytes two = sample_edid_with_extension(1);
    const std::string name = write_file("two.txt", hex_text(two));
    r = run({"-q", "-e", "-f", name});
    EXPECT_EQ(r.out, "Update successful\n");
    EXPECT_EQ(r.status, 0);
    expected = two;
    expected.insert(expected.end(), image.begin() + 256, image.end());
    EXPECT_EQ(eeprom(0), expected);
}

// Without -e only the base block takes part; what the display or the file
// announces beyond it is said after the result.
TEST_F(WholeEdid, WithoutDashEANoteSaysWhatWasLeftOut)
{
    struct Case {
        int display_extensions;
        int file_extensions;
        const char *mode;
        std::string result;
        std::string note; // empty: none
    };
    const auto base = [](int variant, int extensions) {
        Bytes b = sample_edid(variant);
        b[126] = extensions;
        return with_checksum(b);
    };
    const Case cases[] = {
        {2, 2, "-c", "Device and file match - no error\n",
         "note: only the base block was compared; the display and the file announce 2 extension blocks (-e takes them)\n"},
        {1, 0, "-c", "Device - file mismatch ERROR at index 126\n",
         "note: only the base block was compared; the display announces 1 extension block (-e takes it)\n"},
        {0, 1, "-c", "Device - file mismatch ERROR at index 126\n",
         "note: only the base block was compared; the file announces 1 extension block (-e takes it)\n"},
        {3, 1, "-c", "Device - file mismatch ERROR at index 126\n",
         "note: only the base block was compared; the display announces 3 extension blocks and the file 1 (-e takes them)\n"},
        {0, 0, "-c", "Device and file match - no error\n", ""},
        {1, 1, "-f", "Device and file match - no update performed\n",
         "note: only the base block was compared; the display and the file announce 1 extension block (-e takes it)\n"},
        {2, 0, "-f", "Update successful\n", ""},
        {0, 2, "-f", "Update successful\n",
         "note: only the base block was written; the file announces 2 extension blocks (-e takes them)\n"},
    };
    for (const Case &c : cases) {
        const Bytes device = base(0, c.display_extensions);
        output(0)["eeprom"] = hex_text(device);
        const std::string name = write_file("file.txt", hex_text(base(0, c.file_extensions)));
        const ProgramResult r = run({"-q", c.mode, name});
        const std::string label = std::string(c.mode) + " " + std::to_string(c.display_extensions) + "/" +
                                  std::to_string(c.file_extensions);
        EXPECT_EQ(r.out, c.result + c.note) << label;
        EXPECT_EQ(r.status, c.result.find("ERROR") == std::string::npos ? 0 : 1) << label;
    }
}

} // namespace

namespace {

// A base block announcing three extension blocks (CTA-861, DisplayID, a
// second CTA-861 block): 512 bytes, the whole of a two-segment part.
Bytes four_blocks()
{
    Bytes edid = sample_edid(2);
    edid[126] = 3;
    edid = with_checksum(edid);
    for (const Bytes &block : {sample_extension(2), displayid_block(), sample_extension(3)})
        edid.insert(edid.end(), block.begin(), block.end());
    return edid;
}

class FourBlocks : public DisplayRun {
protected:
    const Bytes edid = four_blocks();

    void SetUp() override
    {
        DisplayRun::SetUp();
        output(0)["eeprom"] = hex_text(edid);
    }

    bool exists(const std::string &name) { return std::ifstream(dir + "/" + name).good(); }
};

// The first byte of a block is read three times: by the priming read and by
// each of the two block reads. A part that gives it otherwise after its first
// read leaves the two block reads agreeing; the priming byte tells.
TEST_F(FourBlocks, AnUnsteadyFirstByteOfAnyBlockKeepsNoBackup)
{
    for (const int offset : {0, 128, 256, 384}) {
        output(0)["unsteady_byte"] = offset;
        const std::string name = "b" + std::to_string(offset) + ".bin";
        const ProgramResult r = run({"-q", "-s", name});
        EXPECT_EQ(r.out, "the display gave different bytes in two reads of block " +
                             std::to_string(offset / 128) + ": no backup kept\n")
            << offset;
        EXPECT_EQ(r.status, 1) << offset;
        EXPECT_FALSE(exists(name)) << offset;
    }
}

// An update rests on what it read before writing: an unsteady byte in any
// block the update reads leaves the EEPROM as it was.
TEST_F(FourBlocks, AnUnsteadyFirstByteStopsAnUpdateBeforeItWrites)
{
    Bytes file = edid;
    file[0x0C] ^= 0x01; // the serial number
    file = with_checksum(Bytes(file.begin(), file.begin() + 128));
    file.insert(file.end(), edid.begin() + 128, edid.end());
    const std::string name = write_file("file.bin", binary_text(file));
    for (const int offset : {128, 384}) {
        output(0)["unsteady_byte"] = offset;
        const ProgramResult r = run({"-q", "-e", "-f", name});
        EXPECT_EQ(r.out, "the display gave different bytes in two reads of block " +
                             std::to_string(offset / 128) + ": nothing written\n")
            << offset;
        EXPECT_EQ(r.status, 1) << offset;
        EXPECT_EQ(eeprom(0), edid) << offset;
    }
}

// The rescue: a backup taken while the EDID was whole, the base block
// damaged since, and the backup put back with -e -f. The blocks beyond the
// first two are read first and match, the first two are written, all four
// read back.
TEST_F(FourBlocks, ADamagedBaseBlockIsRestoredWholeFromItsBackup)
{
    ProgramResult r = run({"-q", "-s", "backup.bin"});
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(read_file("backup.bin"), binary_text(edid));

    Bytes damaged = edid;
    for (std::size_t i = 0x36; i < 0x48; ++i)
        damaged[i] = 0xFF;     // 18 erased bytes: the checksum fails
    damaged[0x80 + 5] ^= 0x10; // and the extension block took a flipped bit
    output(0)["eeprom"] = hex_text(damaged);

    r = run({"-q", "-f", "backup.bin"});
    EXPECT_EQ(r.out, "Update successful\nnote: only the base block was written; the file announces 3 "
                     "extension blocks (-e takes them)\n");
    EXPECT_EQ(r.status, 0);
    r = run({"-q", "-e", "-f", "backup.bin"});
    EXPECT_EQ(r.out, "Update successful\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(eeprom(0), edid);
    r = run({"-q", "-e", "-c", "backup.bin"});
    EXPECT_EQ(r.out, "Device and file match - no error\n");
}

// Blocks from the third on are never written: a file that differs there is
// refused before any write, with the blocks that differ named.
TEST_F(FourBlocks, AFileWhoseLaterBlocksDifferIsRefusedBeforeAnyWrite)
{
    struct Case {
        std::vector<int> offsets; // flipped in the file
        std::string line;
    };
    const std::string tail = ", and ddcedid writes the first 256 bytes only: nothing written\n";
    const Case cases[] = {
        {{0x105}, "the file differs from the display in block 2" + tail},
        {{0x0C, 0x185}, "the file differs from the display in block 3" + tail},
        {{0x105, 0x185}, "the file differs from the display in block 2, block 3" + tail},
    };
    for (const Case &c : cases) {
        Bytes file = edid;
        for (const int offset : c.offsets)
            file[static_cast<std::size_t>(offset)] ^= 0x01;
        for (int k = 0; k < 4; ++k) {
            const Bytes block = with_checksum(Bytes(file.begin() + 128 * k, file.begin() + 128 * (k + 1)));
            std::copy(block.begin(), block.end(), file.begin() + 128 * k);
        }
        const std::string name = write_file("file.txt", hex_text(file));
        std::remove((dir + "/calls.txt").c_str());
        const ProgramResult r = run({"-q", "-e", "-f", name});
        EXPECT_EQ(r.out, c.line) << c.offsets.back();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(eeprom(0), edid) << "nothing written";
        std::remove((dir + "/file.txt").c_str());
    }
}

// A part that lacks the segment where a block byte 126 announces would lie
// says which block and segment, not that the read failed.
TEST_F(FourBlocks, ABlockInASegmentThePartLacksIsNamed)
{
    Bytes five = edid;
    five[126] = 4;
    const Bytes base = with_checksum(Bytes(five.begin(), five.begin() + 128));
    std::copy(base.begin(), base.end(), five.begin());
    output(0)["eeprom"] = hex_text(five);
    const std::string line = "the display has no block 4 (segment 2 does not answer)\n";
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-q", "-e"}, {"-q", "-d", "-e"}, {"-q", "-s", "five.txt"}}) {
        const ProgramResult r = run(args);
        EXPECT_EQ(r.out, line) << args[1];
        EXPECT_EQ(r.status, 1) << args[1];
    }
    EXPECT_FALSE(exists("five.txt"));
    Bytes file = five;
    const Bytes fifth = sample_extension(4);
    file.insert(file.end(), fifth.begin(), fifth.end());
    const std::string name = write_file("five.bin", binary_text(file));
    const ProgramResult r = run({"-q", "-e", "-c", name});
    EXPECT_EQ(r.out, line);
    EXPECT_EQ(r.status, 1);
}

// A damaged base block's byte 126 is not believed, whatever its value, in
// every mode that would use it; each says so. An erased block (all FFh)
// and one whose checksum alone fails, announcing one block.
TEST_F(FourBlocks, ADamagedBaseBlocksByte126IsNotBelievedInAnyMode)
{
    Bytes erased(128, 0xFF);
    erased.insert(erased.end(), edid.begin() + 128, edid.end());
    Bytes one = sample_edid(2);
    one[126] = 1;
    one[0x20] ^= 0x01; // checksum bad
    one.insert(one.end(), edid.begin() + 128, edid.end());
    const std::string note = "note: the display's base block is damaged, so its byte 126 (";
    const std::string other = write_file("other.txt", hex_text(sample_edid(5)));
    struct Case {
        std::vector<std::string> args;
        std::string erased_out; // byte 126 FFh; "XX" stands for it
        int status;
    };
    const Case cases[] = {
        {{"-q", "-s", "s.txt"},
         note + "XXh) is not believed: the backup holds the EEPROM's first 256 bytes\n" + no_file,
         0},
        {{"-q", "-e"}, note + "XXh) is not believed: -e takes the EEPROM's first 256 bytes\n" + no_file, 0},
        {{"-q", "-c", "other.txt"},
         "Device - file mismatch ERROR at index 0\n" + note +
             "XXh) is not believed: the file's byte 126 decides what -e takes\n",
         1},
        {{"-q", "-f", "other.txt"}, "Update successful\n", 0},
    };
    for (const Bytes &device : {erased, one}) {
        const std::string value = device[126] == 0xFF ? "FF" : "01";
        for (const Case &c : cases) {
            output(0)["eeprom"] = hex_text(device);
            std::remove((dir + "/s.txt").c_str());
            const ProgramResult r = run(c.args);
            std::string expected = c.erased_out;
            const std::size_t at = expected.find("XX");
            if (at != std::string::npos)
                expected.replace(at, 2, value);
            if (device[0] != 0xFF && c.args[1] == "-c")
                expected.replace(0, expected.find('\n'), "Device - file mismatch ERROR at index 12");
            EXPECT_EQ(r.out, expected) << value << " " << c.args[1];
            EXPECT_EQ(r.status, c.status) << value << " " << c.args[1];
        }
        output(0)["eeprom"] = hex_text(device);
        std::remove((dir + "/s.txt").c_str());
        EXPECT_EQ(run({"-q", "-s", "s.txt"}).status, 0);
        EXPECT_EQ(read_file("s.txt"), backup_text(Bytes(device.begin(), device.begin() + 256))) << value;

        const ProgramResult d = run({"-q", "-d"});
        EXPECT_NE(d.out.find("  extension blocks " + std::to_string(device[126]) +
                             " not believed: the block is damaged\n"),
                  std::string::npos)
            << d.out;
        const ProgramResult l = run({"-l"});
        EXPECT_NE(l.out.find("checksum bad, byte 126 (" + value + "h) not believed\n"), std::string::npos)
            << l.out;
    }
}

} // namespace
