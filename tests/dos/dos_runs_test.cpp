// DDCEDID.COM in DOSBox, with VDISPLAY.COM resident as its display: the
// whole output (CR LF aside), the ERRORLEVEL and the EEPROM afterwards of
// every case equal ddcedid-sim's on the same EEPROM and files. Each suite is
// one DOSBox session.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "dos_suite.h"

namespace {

const Bytes good = edid_block(0);
const Bytes other = edid_block(1);

std::string lines_of(const Bytes &bytes, std::size_t per_line)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += per_line) {
        const auto end = bytes.begin() + static_cast<long>(std::min(bytes.size(), i + per_line));
        text += hex_text(Bytes(bytes.begin() + static_cast<long>(i), end)) + "\r\n";
    }
    return text;
}

// The files every session's cases name.
void write_case_files(const DosSession &session)
{
    session.write_file("GOOD.TXT", lines_of(good, 16));
    session.write_file("OTHER.TXT", lines_of(other, 16));
    session.write_file("W1.TXT", lines_of(good, 16));
    session.write_file("W2.TXT", lines_of(other, 16));
    session.write_file("SHORT.TXT", lines_of(Bytes(good.begin(), good.begin() + 100), 16));
    std::string odd = lines_of(good, 16);
    odd.replace(odd.find("6B 38"), 5, "6B XY");
    session.write_file("ODD.TXT", odd);
    session.write_file("ARGS.RSP", "-q\r\n\"-c\"\r\n");
}

// No display answers: DOSBox's video BIOS has no serial control service.
const std::vector<DosCase> without_display = {
    {"NODISP", {}, "", {}},
    {"NODISPQ", {}, "-q -c GOOD.TXT", {"-q", "-c", "GOOD.TXT"}},
    {"NODISPL", {}, "-l", {}, true},
};

class DosWithoutDisplay : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(without_display, write_case_files); }
};

TEST_F(DosWithoutDisplay, CapabilityQueryFailsAsOnTheVirtualDisplay)
{
    for (const DosCase &c : {without_display[0], without_display[1]})
        expect_same_as_sim(c);
}

// -l's list is standard output: the reason there is none goes where the
// system's failures go, as on Linux when the outputs cannot be found.
TEST_F(DosWithoutDisplay, ListingWithoutSerialControlSaysWhyOnStandardError)
{
    const DosOutcome o = session->outcome(without_display[2]);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "fatal error on request for capabilities\r\n");
    EXPECT_EQ(o.status, 1);
}

TEST_F(DosWithoutDisplay, UsageTextAndMessagesEndInCrLf)
{
    const DosOutcome o = session->outcome(without_display[0]);
    EXPECT_NE(o.out.find("\r\n EDID update utility\r\n"), std::string::npos);
    const std::string tail = "fatal error on request for capabilities\r\nFailure to open DDC channel\r\n";
    ASSERT_GE(o.out.size(), tail.size());
    EXPECT_EQ(o.out.substr(o.out.size() - tail.size()), tail);
    EXPECT_EQ(o.status, 1);
}

// Runs that read, compare or refuse, and the command-line words.
const std::vector<DosCase> reads = {
    {"READ", good, "", {}},
    {"QUIET", good, "-q", {"-q"}},
    {"CMATCH", good, "-c GOOD.TXT", {"-c", "GOOD.TXT"}},
    {"CMISS", good, "-c OTHER.TXT", {"-c", "OTHER.TXT"}},
    {"FMATCH", good, "-f GOOD.TXT", {"-f", "GOOD.TXT"}},
    {"MONITOR1", good, "-m 1 -f GOOD.TXT", {"-m", "1", "-f", "GOOD.TXT"}},
    {"FSHORT", headerless(good), "-f SHORT.TXT", {"-f", "SHORT.TXT"}},
    {"CSHORT", good, "-q -c SHORT.TXT", {"-q", "-c", "SHORT.TXT"}},
    {"FODD", headerless(good), "-f ODD.TXT", {"-f", "ODD.TXT"}},
};

const std::vector<DosCase> words = {
    // Quotes group and are removed: "-m" is the option.
    {"QUOTED", good, "\"-q\" \"-m\" 1", {"-q", "-m", "1"}},
    // The @ file's words, then a set matched in sorted order.
    {"RESPONSE", good, "@ARGS.RSP W[12].TXT", {"-q", "-c", "W1.TXT", "W2.TXT"}},
    {"STAR", good, "-q -c W*.TXT", {"-q", "-c", "W1.TXT", "W2.TXT"}},
    // A quoted pattern, and one that matches nothing, pass unchanged.
    {"NOMATCH", good, "-q -c \"W?.TXT\" Z*.TXT", {"-q", "-c", "W?.TXT", "Z*.TXT"}},
    {"NOFILE", good, "-q -m 1 @NONE.RSP", {"-q", "-m", "1", "@NONE.RSP"}},
};

class DosReads : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(reads, write_case_files); }
};

class DosWords : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(words, write_case_files); }
};

TEST_F(DosReads, ModesAndRefusalsAsOnTheVirtualDisplay)
{
    for (const DosCase &c : reads)
        expect_same_as_sim(c);
}

TEST_F(DosWords, CommandLineWordsAsTheStartUpMakesThem)
{
    for (const DosCase &c : words)
        expect_same_as_sim(c);
}

// An update file that holds too few bytes writes nothing.
TEST_F(DosReads, RefusedUpdateFileLeavesTheEepromAlone)
{
    const DosOutcome o = session->outcome(reads[6]);
    EXPECT_EQ(o.eeprom, headerless(good));
    EXPECT_EQ(o.status, 1);
}

// Runs that write.
const std::vector<DosCase> writes = {
    {"UPDATE", headerless(good), "-f GOOD.TXT", {"-f", "GOOD.TXT"}},
    {"PATCH", headerless(good), "-q -p", {"-q", "-p"}},
};

class DosWrites : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(writes, write_case_files); }
};

TEST_F(DosWrites, UpdateAndPatchAsOnTheVirtualDisplay)
{
    for (const DosCase &c : writes)
        expect_same_as_sim(c);
}

TEST_F(DosWrites, EachRestoresTheBlock)
{
    for (const DosCase &c : writes)
        EXPECT_EQ(session->outcome(c).eeprom, good) << c.name;
}

} // namespace
