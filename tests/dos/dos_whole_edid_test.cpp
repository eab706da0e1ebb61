// Whole EDIDs on DOS, in DOSBox with VDISPLAY.COM resident: a three-block
// EDID behind the segment pointer read, shown, compared and backed up as on
// the virtual display; a two-block one backed up whole without -e; the note
// of a compare that leaves blocks out; a display without a segment pointer;
// an unsteady byte that keeps the backup from being made; and an EDID of
// more blocks than DDCEDID.COM holds, refused. In a session of their own,
// four-block EDIDs: an unsteady first byte of each block, a damaged base
// block restored whole from its backup, a file whose third block differs
// refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "dos_suite.h"

namespace {

Bytes extension_block(int tag, int seed)
{
    Bytes b = {tag, 0x03, 0x04, 0x00};
    b.resize(128, 0x00);
    for (std::size_t i = 4; i < 127; ++i)
        b[i] = static_cast<int>(i * 3 + static_cast<std::size_t>(seed) * 29) & 0xFF;
    return with_checksum(b);
}

// The base block announcing blocks - 1 extensions, and those blocks.
Bytes edid_of(int blocks)
{
    Bytes edid = edid_block(4, blocks - 1);
    for (int k = 1; k < blocks; ++k) {
        const Bytes extension = extension_block(k == 1 ? 0x02 : 0x70, k);
        edid.insert(edid.end(), extension.begin(), extension.end());
    }
    return edid;
}

Bytes padded(Bytes image, std::size_t size)
{
    image.resize(size, 0xFF);
    return image;
}

const Bytes three = edid_of(3);
const Bytes three_image = padded(three, 512);
const Bytes two = edid_of(2);
const Bytes five_image = padded(edid_of(5), 768);
// A 24C02 whose block announces two extensions: no segment pointer.
const Bytes no_pointer = padded(edid_of(3), 256);

std::string text_lines(const Bytes &edid)
{
    std::string text;
    for (std::size_t k = 0; k < edid.size() / 128; ++k)
        text += hex_text(Bytes(edid.begin() + static_cast<long>(128 * k),
                               edid.begin() + static_cast<long>(128 * (k + 1)))) +
                "\n";
    return text;
}

DosCase unsteady(DosCase c, const std::string &offset = "105H")
{
    c.before = "VDISPLAY " + c.name + ".IN /U:" + offset + " > " + c.name + ".VDU\r\n";
    return c;
}

// Four blocks, the whole of a two-segment part; the same with its base
// block damaged (18 erased bytes and so a bad checksum); and a file whose
// third block differs from the display's.
const Bytes four = edid_of(4);
Bytes damaged_base(Bytes edid)
{
    for (int i = 0x36; i < 0x48; ++i)
        edid[static_cast<std::size_t>(i)] = 0xFF;
    return edid;
}
Bytes third_block_differs(Bytes edid)
{
    edid[0x105] ^= 0x01;
    const Bytes third = with_checksum(Bytes(edid.begin() + 256, edid.begin() + 384));
    std::copy(third.begin(), third.end(), edid.begin() + 256);
    return edid;
}

const std::vector<DosCase> cases = {
    {"W3SHOW", three_image, "-e", {"-e"}},
    {"W3CMP", three_image, "-q -e -c THREE.BIN", {"-q", "-e", "-c", "THREE.BIN"}},
    {"W3DIFF", three_image, "-q -e -c OTHER.TXT", {"-q", "-e", "-c", "OTHER.TXT"}},
    {"W3SAVE", three_image, "-q -s W3.TXT", {"-q", "-s", "W3.TXT"}},
    {"W3BIN", three_image, "-q -s W3.BIN", {"-q", "-s", "W3.BIN"}},
    {"W3NOTE", three_image, "-q -c BASE.TXT", {"-q", "-c", "BASE.TXT"}},
    {"W2SAVE", two, "-q -s W2.TXT", {"-q", "-s", "W2.TXT"}},
    {"WNOPTR", no_pointer, "-q -e -s WN.TXT", {"-q", "-e", "-s", "WN.TXT"}},
    unsteady({"WUNST", three_image, "-q -s WU.TXT", {"-q", "-s", "WU.TXT"}}),
    {"WMANY", five_image, "-q -s WM.TXT", {"-q", "-s", "WM.TXT"}},
};

// Four-block runs, a session of their own (it takes as long as the one
// above).
const std::vector<DosCase> four_block_cases = {
    unsteady({"WU0", four, "-q -s WU0.TXT", {"-q", "-s", "WU0.TXT"}}, "0"),
    unsteady({"WU128", four, "-q -s WU128.TXT", {"-q", "-s", "WU128.TXT"}}, "128"),
    unsteady({"WU256", four, "-q -s WU256.TXT", {"-q", "-s", "WU256.TXT"}}, "100H"),
    unsteady({"WU384", four, "-q -s WU384.TXT", {"-q", "-s", "WU384.TXT"}}, "180H"),
    {"WREST", damaged_base(four), "-q -e -f BACK4.BIN", {"-q", "-e", "-f", "BACK4.BIN"}},
    {"WREFUSE", damaged_base(four), "-q -e -f DIFF4.TXT", {"-q", "-e", "-f", "DIFF4.TXT"}},
    {"WDAMAGED", damaged_base(four), "-q -s WD.TXT", {"-q", "-s", "WD.TXT"}},
};

void write_files(const DosSession &session)
{
    session.write_file("THREE.BIN", bytes_of(three));
    Bytes other = three;
    other[300] ^= 0x01;
    session.write_file("OTHER.TXT", hex_text(other) + "\r\n");
    session.write_file("BASE.TXT", hex_text(Bytes(three.begin(), three.begin() + 128)) + "\r\n");
}

void write_four_block_files(const DosSession &session)
{
    session.write_file("BACK4.BIN", bytes_of(four));
    session.write_file("DIFF4.TXT", text_lines(third_block_differs(four)));
}

class DosWholeEdids : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(cases, write_files); }

    static const DosCase &named(const std::string &name)
    {
        for (const DosCase &c : cases) {
            if (c.name == name)
                return c;
        }
        throw std::runtime_error("no case " + name);
    }
};

TEST_F(DosWholeEdids, ThreeBlocksAreShownAndComparedAsOnTheVirtualDisplay)
{
    ASSERT_GE(wall_seconds, 0.0) << session->dosbox_output;
    for (const char *name : {"W3SHOW", "W3CMP", "W3DIFF", "W3NOTE", "WNOPTR"})
        expect_same_as_sim(named(name));
    EXPECT_EQ(session->outcome(named("W3DIFF")).out, "Device - file mismatch ERROR at index 300\r\n");
    EXPECT_EQ(session->outcome(named("W3NOTE")).out,
              "Device and file match - no error\r\nnote: only the base block was compared; the "
              "display and the file announce 2 extension blocks (-e takes them)\r\n");
    EXPECT_EQ(session->outcome(named("WNOPTR")).out,
              "the display announces 3 blocks but has no E-DDC segment pointer\r\n");
    EXPECT_EQ(session->read_file("WN.TXT"), "") << "no backup";
}

TEST_F(DosWholeEdids, ABackupHoldsEveryBlockTheDisplayAnnounces)
{
    // The names are taken once DOS has saved: the outcome is checked alone.
    for (const char *name : {"W3SAVE", "W3BIN", "W2SAVE"}) {
        const DosOutcome o = session->outcome(named(name));
        EXPECT_EQ(o.out, "no input file specified - no update check performed\r\n") << name;
        EXPECT_EQ(o.status, 0) << name;
        EXPECT_EQ(o.eeprom, named(name).eeprom) << name;
    }
    EXPECT_EQ(session->read_file("W3.TXT"), text_lines(three));
    EXPECT_EQ(session->read_file("W3.BIN"), bytes_of(three));
    EXPECT_EQ(session->read_file("W2.TXT"), text_lines(two));
}

TEST_F(DosWholeEdids, TwoReadsThatDifferKeepNoBackup)
{
    const DosOutcome o = session->outcome(named("WUNST"));
    EXPECT_EQ(o.out, "the display gave different bytes in two reads of block 2: no backup kept\r\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(session->read_file("WU.TXT"), "");
}

// DDCEDID.COM holds four blocks in its one segment; ddcedid-sim holds all.
TEST_F(DosWholeEdids, MoreBlocksThanTheProgramHoldsAreRefused)
{
    const DosOutcome o = session->outcome(named("WMANY"));
    EXPECT_EQ(o.out, "Error reading the device - byte 126 is 04h: 5 blocks, and this program "
                     "holds at most 4\r\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(session->read_file("WM.TXT"), "");
    EXPECT_EQ(o.eeprom, five_image);
}

class DosWholeRestore : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(four_block_cases, write_four_block_files); }

    static const DosCase &named(const std::string &name)
    {
        for (const DosCase &c : four_block_cases) {
            if (c.name == name)
                return c;
        }
        throw std::runtime_error("no case " + name);
    }
};

// The first byte of each block is read three times; VDISPLAY's unsteady
// byte gives the stored value to the first read only, the priming one.
TEST_F(DosWholeRestore, AnUnsteadyFirstByteOfAnyBlockKeepsNoBackup)
{
    ASSERT_GE(wall_seconds, 0.0) << session->dosbox_output;
    for (const char *name : {"WU0", "WU128", "WU256", "WU384"}) {
        const DosOutcome o = session->outcome(named(name));
        const std::string block = std::to_string(std::stoi(std::string(name).substr(2)) / 128);
        EXPECT_EQ(o.out, "the display gave different bytes in two reads of block " + block + ": no backup kept\r\n")
            << name;
        EXPECT_EQ(o.status, 1) << name;
        EXPECT_EQ(session->read_file(std::string(name) + ".TXT"), "") << name;
    }
}

// The rescue, whole: a damaged base block with its extension blocks intact,
// put back from the backup; a file whose third block differs is refused
// before anything is written.
TEST_F(DosWholeRestore, ADamagedBaseBlockIsRestoredWholeAndADifferentThirdBlockRefused)
{
    const DosOutcome restored = session->outcome(named("WREST"));
    EXPECT_EQ(restored.out, "Update successful\r\n");
    EXPECT_EQ(restored.status, 0);
    EXPECT_EQ(restored.eeprom, four);

    const DosOutcome refused = session->outcome(named("WREFUSE"));
    EXPECT_EQ(refused.out, "the file differs from the display in block 2, and DDCEDID writes the first 256 "
                           "bytes only: nothing written\r\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.eeprom, damaged_base(four)) << "nothing written";

    const DosOutcome saved = session->outcome(named("WDAMAGED"));
    EXPECT_EQ(saved.out, "note: the display's base block is damaged, so its byte 126 (03h) is not "
                         "believed: the backup holds the EEPROM's first 256 bytes\r\n"
                         "no input file specified - no update check performed\r\n");
    EXPECT_EQ(saved.status, 0);
    const Bytes damaged = damaged_base(four);
    EXPECT_EQ(session->read_file("WD.TXT"), text_lines(Bytes(damaged.begin(), damaged.begin() + 256)));
}

} // namespace
