// From a damaged block to a good one on DOS: -d judges and decodes the
// blocks and lists the differences, and --edit makes a new EDID file with
// no display at all (VDISPLAY is not yet resident for those cases), as
// ddcedid-sim does on the same files.
#include <gtest/gtest.h>

#include <string>

#include "dos_suite.h"

namespace {

const Bytes good = edid_block(0);

// One byte of the serial number flipped: the checksum no longer holds.
Bytes flipped()
{
    Bytes b = good;
    b[12] ^= 0x04;
    return b;
}

void write_rescue_files(const DosSession &session)
{
    session.write_file("GOOD.TXT", hex_text(good) + "\r\n");
    session.write_file("OTHER.TXT", hex_text(edid_block(1)) + "\r\n");
    session.write_file("BAD.TXT", hex_text(flipped()) + "\r\n");
}

const std::vector<DosCase> rescue = {
    // Before any case with an EEPROM: there is no display to touch.
    {"EDITFIX", {}, "--edit BAD.TXT FIXED.TXT", {"--edit", "BAD.TXT", "FIXED.TXT"}},
    {"EDITSET",
     {},
     "-d --edit GOOD.TXT TWIN.BIN --set serial=7 --set \"vendor=ABC\" --set week=255",
     {"-d", "--edit", "GOOD.TXT", "TWIN.BIN", "--set", "serial=7", "--set", "vendor=ABC", "--set", "week=255"}},
    {"EDITOLD", {}, "--edit GOOD.TXT FIXED.TXT", {"--edit", "GOOD.TXT", "FIXED.TXT"}},
    {"EDITBAD", {}, "--edit GOOD.TXT NEW.TXT --set week=99", {"--edit", "GOOD.TXT", "NEW.TXT", "--set", "week=99"}},
    {"DECODE", flipped(), "-q -d", {"-q", "-d"}},
    {"DIFFS", good, "-d -c OTHER.TXT", {"-d", "-c", "OTHER.TXT"}},
    {"PATCHD", headerless(good), "-q -d -p", {"-q", "-d", "-p"}},
    {"FIXUPD", flipped(), "-q -d -f FIXED.TXT", {"-q", "-d", "-f", "FIXED.TXT"}},
    // The refusal lists every field, those the DOS program refuses too.
    {"EDITUNK",
     {},
     "--edit GOOD.TXT NEW.TXT --set colour=1",
     {"--edit", "GOOD.TXT", "NEW.TXT", "--set", "colour=1"}},
};

class DosRescue : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(rescue, write_rescue_files); }

    // ddcedid-sim making the same file under another name in the session's
    // folder: the same output, name aside, and the same bytes.
    static void expect_same_edit_as_sim(const DosCase &c, const std::string &out)
    {
        ASSERT_GE(wall_seconds, 0.0) << session->dosbox_output;
        std::vector<std::string> words = c.words;
        const std::string sim_out = "S" + out;
        for (std::string &word : words)
            word = word == out ? sim_out : word;
        const ProgramResult sim = run_program(
            {DDCEDID_SIM_PATH, words, {{"DDCEDID_DISPLAY", session->dir() + "/none.json"}}, session->dir()});
        std::string expected = sim.out;
        for (std::size_t at = expected.find(sim_out); at != std::string::npos; at = expected.find(sim_out))
            expected.replace(at, sim_out.size(), out);
        const DosOutcome dos = session->outcome(c);
        bool all_crlf = false;
        EXPECT_EQ(from_dos_text(dos.out, &all_crlf), expected) << c.name;
        EXPECT_TRUE(all_crlf) << c.name;
        EXPECT_EQ(dos.status, 0) << c.name;
        EXPECT_EQ(sim.status, 0) << c.name;
        EXPECT_EQ(session->read_file(out), session->read_file(sim_out)) << c.name;
    }
};

TEST_F(DosRescue, EditMakesTheFileAsOnTheVirtualDisplay)
{
    expect_same_edit_as_sim(rescue[0], "FIXED.TXT");
    expect_same_edit_as_sim(rescue[1], "TWIN.BIN");
    EXPECT_EQ(session->read_file("FIXED.TXT"), hex_text(with_checksum(flipped())) + "\n")
        << "the checksum made right, and the flipped byte with it";
    EXPECT_NE(session->outcome(rescue[0]).out.find("7Fh: was "), std::string::npos);
    EXPECT_NE(session->outcome(rescue[1]).out.find("  model year 2024\r\n"), std::string::npos);
}

TEST_F(DosRescue, ARefusedEditWritesNothing)
{
    for (const DosCase &c : {rescue[2], rescue[3], rescue[8]}) {
        expect_same_as_sim(c);
        EXPECT_EQ(session->outcome(c).status, 1) << c.name;
    }
    EXPECT_EQ(session->read_file("NEW.TXT"), "");
}

TEST_F(DosRescue, DecodeAndDifferencesAsOnTheVirtualDisplay)
{
    for (const DosCase &c : {rescue[4], rescue[5], rescue[6], rescue[7]})
        expect_same_as_sim(c);
    EXPECT_EQ(session->outcome(rescue[4]).out.substr(0, 36), "device block 0: damaged (checksum)\r\n");
    const std::string patched = session->outcome(rescue[6]).out;
    EXPECT_NE(patched.find("read back block 0: good\r\n"), std::string::npos) << patched;
    EXPECT_EQ(session->outcome(rescue[7]).eeprom, with_checksum(flipped())) << "the fixed file written";
}

} // namespace
