// DDCEDID.COM's files on DOS, in DOSBox with VDISPLAY.COM resident: -s makes
// its backup through int 21h 5Bh (create new file) and 56h (rename, which
// fails when the name exists), never replacing one; binary EDID files and
// -e read and write as on the virtual display.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "dos_session.h"

namespace {

Bytes with_checksum(Bytes b)
{
    int sum = 0;
    for (std::size_t i = 0; i < 127; ++i)
        sum += b[i];
    b[127] = (256 - sum % 256) % 256;
    return b;
}

// A 128-byte EDID 1.4 block of a fictional monitor; byte 126 counts the
// extension blocks after it.
Bytes edid_block(int extensions)
{
    Bytes b = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x6B, 0x38, 0x21, 0x43,
               0x10, 0, 0, 0, 12, 0x22, 0x01, 0x04, 0xA5, 53, 30, 0x78, 0x3A};
    b.resize(128, 0x01);
    for (std::size_t i = 54; i < 126; ++i)
        b[i] = static_cast<int>(i * 7) & 0xFF;
    b[126] = extensions;
    return with_checksum(b);
}

// The block and a CTA-861 extension block after it: 256 bytes.
Bytes two_blocks()
{
    Bytes b = edid_block(1);
    Bytes extension = {0x02, 0x03, 0x04, 0x00};
    extension.resize(128, 0x00);
    for (std::size_t i = 4; i < 127; ++i)
        extension[i] = static_cast<int>(i * 5) & 0xFF;
    extension = with_checksum(extension);
    b.insert(b.end(), extension.begin(), extension.end());
    return b;
}

const Bytes good = edid_block(0);

Bytes headerless(Bytes b)
{
    for (std::size_t i = 0; i < 8; ++i)
        b[i] = 0;
    return b;
}

std::string bytes_of(const Bytes &entries)
{
    std::string text;
    for (const int value : entries)
        text += static_cast<char>(value);
    return text;
}

class DosFiles : public ::testing::Test {
protected:
    static void run_session(const std::vector<DosCase> &cases)
    {
        session = std::make_unique<DosSession>();
        session->write_file("GOOD.TXT", hex_text(good) + "\r\n");
        session->write_file("BOTH.TXT", hex_text(two_blocks()) + "\r\n");
        session->write_file("BOTH.BIN", bytes_of(two_blocks()));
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
        EXPECT_EQ(from_dos_text(dos.out, &all_crlf), sim.out) << c.name << ": DDCEDID " << c.command_line;
        EXPECT_EQ(dos.status, sim.status) << c.name;
        EXPECT_EQ(dos.eeprom, sim.eeprom) << c.name << "\n" << dos.vdisplay_messages;
    }

    // No temporary file is left beside the backups.
    static void expect_no_temporary_file()
    {
        for (const auto &entry : std::filesystem::directory_iterator(session->dir()))
            EXPECT_NE(entry.path().extension(), ".$$$") << entry.path();
    }

    static std::unique_ptr<DosSession> session;
    static double wall_seconds;
};

std::unique_ptr<DosSession> DosFiles::session;
double DosFiles::wall_seconds = -1.0;

const std::string no_file = "no input file specified - no update check performed\r\n";

// -s, in order: a text and a binary backup, a name taken (by the first
// backup) refused, the binary backup compared, a backup before an update,
// and a save into a folder that does not exist.
const std::vector<DosCase> backups = {
    {"SAVETXT", good, "-q -s SAVED.TXT", {}},
    {"SAVEBIN", good, "-q -s SAVED.BIN", {}},
    {"SAVEOLD", good, "-q -s SAVED.TXT -f BOTH.TXT", {"-q", "-s", "SAVED.TXT", "-f", "BOTH.TXT"}},
    {"BINCMP", good, "-q -c SAVED.BIN", {"-q", "-c", "SAVED.BIN"}},
    {"SAVEUPD", headerless(good), "-q -s BEFORE.BIN -f GOOD.TXT", {}},
    {"NOPATH", good, "-q -s NOSUCH\\X.TXT -f BOTH.TXT", {}},
};

class DosBackups : public DosFiles {
protected:
    static void SetUpTestSuite() { run_session(backups); }
};

TEST_F(DosBackups, TextAndBinaryBackups)
{
    ASSERT_GE(wall_seconds, 0.0) << session->dosbox_output;
    for (const DosCase &c : {backups[0], backups[1]}) {
        const DosOutcome o = session->outcome(c);
        EXPECT_EQ(o.out, no_file) << c.name;
        EXPECT_EQ(o.status, 0) << c.name;
    }
    EXPECT_EQ(session->read_file("SAVED.TXT"), hex_text(good) + "\n") << "the dump line, LF alone";
    EXPECT_EQ(session->read_file("SAVED.BIN"), bytes_of(good));
    expect_no_temporary_file();
}

TEST_F(DosBackups, ATakenNameIsRefusedAndABinaryFileCompares)
{
    expect_same_as_sim(backups[2]);
    EXPECT_EQ(session->outcome(backups[2]).eeprom, good) << "nothing written";
    EXPECT_EQ(session->read_file("SAVED.TXT"), hex_text(good) + "\n") << "not replaced";
    expect_same_as_sim(backups[3]);
}

TEST_F(DosBackups, TheBackupHoldsTheBlockBeforeTheUpdate)
{
    const DosOutcome o = session->outcome(backups[4]);
    EXPECT_EQ(o.out, "Update successful\r\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.eeprom, good);
    EXPECT_EQ(session->read_file("BEFORE.BIN"), bytes_of(headerless(good)));
}

// The failed save's line goes to standard error (the console); the run
// ends there, before the update.
TEST_F(DosBackups, AFailedSaveEndsTheRun)
{
    const DosOutcome o = session->outcome(backups[5]);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.eeprom, good);
    expect_no_temporary_file();
}

// -e on a 256-byte EEPROM: compared from a binary file, then the update of
// both blocks and its read-back.
const std::vector<DosCase> extension = {
    {"EXTCMP", two_blocks(), "-e -c BOTH.BIN", {"-e", "-c", "BOTH.BIN"}},
    {"EXTUPD", headerless(two_blocks()), "-q -e -f BOTH.TXT", {"-q", "-e", "-f", "BOTH.TXT"}},
};

class DosExtension : public DosFiles {
protected:
    static void SetUpTestSuite() { run_session(extension); }
};

TEST_F(DosExtension, BothBlocksAsOnTheVirtualDisplay)
{
    for (const DosCase &c : extension)
        expect_same_as_sim(c);
    EXPECT_EQ(session->outcome(extension[1]).eeprom, two_blocks());
}

} // namespace
