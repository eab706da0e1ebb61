// DDCEDID.COM in DOSBox, with VDISPLAY.COM resident as its display: the
// whole output (CR LF aside), the ERRORLEVEL and the EEPROM afterwards of
// every case equal ddcedid-sim's on the same EEPROM and files. Each suite is
// one DOSBox session.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "dos_session.h"

namespace {

// A 128-byte EDID 1.4 block of a fictional monitor, checksum included;
// `variant` changes the serial number.
Bytes edid_block(int variant)
{
    Bytes b = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x6B, 0x38, 0x21, 0x43,
               0x10 + variant, 0, 0, 0, 12, 0x22, 0x01, 0x04, 0xA5, 53, 30, 0x78, 0x3A};
    b.resize(128, 0x01);
    for (std::size_t i = 54; i < 127; ++i)
        b[i] = static_cast<std::uint8_t>((static_cast<int>(i) * 7 + variant) & 0xFF);
    int sum = 0;
    for (std::size_t i = 0; i < 127; ++i)
        sum += b[i];
    b[127] = (256 - sum % 256) % 256;
    return b;
}

const Bytes good = edid_block(0);
const Bytes other = edid_block(1);

// The good block with its header lost, as on a monitor that needs rescue.
Bytes headerless()
{
    Bytes b = good;
    for (std::size_t i = 0; i < 8; ++i)
        b[i] = 0;
    return b;
}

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

class DosSuite : public ::testing::Test {
protected:
    static void run_session(const std::vector<DosCase> &cases)
    {
        session = std::make_unique<DosSession>();
        write_case_files(*session);
        wall_seconds = session->run(cases);
        std::printf("DOSBox session of %zu runs: %.1f s\n", cases.size(), wall_seconds);
    }

    static void TearDownTestSuite() { session.reset(); }

    void TearDown() override
    {
        if (HasFailure())
            session->keep();
    }

    static void expect_same_as_sim(const DosCase &c)
    {
        ASSERT_GE(wall_seconds, 0.0) << session->dosbox_output;
        const DosOutcome dos = session->outcome(c);
        const SimOutcome sim = session->reference(c);
        bool all_crlf = false;
        const std::string dos_out = from_dos_text(dos.out, &all_crlf);
        EXPECT_TRUE(all_crlf) << "a line of " << c.name << " does not end with CR LF";
        EXPECT_EQ(dos_out, sim.out) << c.name << ": DDCEDID " << c.command_line;
        EXPECT_EQ(dos.status, sim.status) << c.name;
        if (!c.eeprom.empty()) {
            EXPECT_EQ(dos.eeprom, sim.eeprom) << c.name << "\n" << dos.vdisplay_messages;
        }
    }

    static std::unique_ptr<DosSession> session;
    static double wall_seconds;
};

std::unique_ptr<DosSession> DosSuite::session;
double DosSuite::wall_seconds = -1.0;

// No display answers: DOSBox's video BIOS has no serial control service.
const std::vector<DosCase> without_display = {
    {"NODISP", {}, "", {}},
    {"NODISPQ", {}, "-q -c GOOD.TXT", {"-q", "-c", "GOOD.TXT"}},
};

class DosWithoutDisplay : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(without_display); }
};

TEST_F(DosWithoutDisplay, CapabilityQueryFailsAsOnTheVirtualDisplay)
{
    for (const DosCase &c : without_display)
        expect_same_as_sim(c);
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
    {"FSHORT", headerless(), "-f SHORT.TXT", {"-f", "SHORT.TXT"}},
    {"CSHORT", good, "-q -c SHORT.TXT", {"-q", "-c", "SHORT.TXT"}},
    {"FODD", headerless(), "-f ODD.TXT", {"-f", "ODD.TXT"}},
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
    static void SetUpTestSuite() { run_session(reads); }
};

class DosWords : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(words); }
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
    EXPECT_EQ(o.eeprom, headerless());
    EXPECT_EQ(o.status, 1);
}

// Runs that write.
const std::vector<DosCase> writes = {
    {"UPDATE", headerless(), "-f GOOD.TXT", {"-f", "GOOD.TXT"}},
    {"PATCH", headerless(), "-q -p", {"-q", "-p"}},
};

class DosWrites : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(writes); }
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
