// DDCEDID.COM's files on DOS, in DOSBox with VDISPLAY.COM resident: -s makes
// its backup through int 21h 5Bh (create new file) and 56h (rename, which
// fails when the name exists), never replacing one; binary EDID files and
// -e read and write as on the virtual display.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "dos_suite.h"

namespace {

// The block and a CTA-861 extension block after it: 256 bytes.
Bytes two_blocks()
{
    Bytes b = edid_block(0, 1);
    Bytes extension = {0x02, 0x03, 0x04, 0x00};
    extension.resize(128, 0x00);
    for (std::size_t i = 4; i < 127; ++i)
        extension[i] = static_cast<int>(i * 5) & 0xFF;
    extension = with_checksum(extension);
    b.insert(b.end(), extension.begin(), extension.end());
    return b;
}

const Bytes good = edid_block(0);

void write_case_files(const DosSession &session)
{
    session.write_file("GOOD.TXT", hex_text(good) + "\r\n");
    session.write_file("BOTH.TXT", hex_text(two_blocks()) + "\r\n");
    session.write_file("BOTH.BIN", bytes_of(two_blocks()));
}

class DosFiles : public DosSuite {
protected:
    // No temporary file is left beside the backups.
    static void expect_no_temporary_file()
    {
        for (const auto &entry : std::filesystem::directory_iterator(session->dir()))
            EXPECT_NE(entry.path().extension(), ".$$$") << entry.path();
    }
};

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
    static void SetUpTestSuite() { run_session(backups, write_case_files); }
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
    EXPECT_EQ(o.out, "note: the display's base block is damaged, so its byte 126 (00h) is not believed: "
                     "the backup holds the EEPROM's first 128 bytes\r\nUpdate successful\r\n");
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
    static void SetUpTestSuite() { run_session(extension, write_case_files); }
};

TEST_F(DosExtension, BothBlocksAsOnTheVirtualDisplay)
{
    for (const DosCase &c : extension)
        expect_same_as_sim(c);
    EXPECT_EQ(session->outcome(extension[1]).eeprom, two_blocks());
}

// Text files as DOS reads them: lines that end in a CR alone, and the dump
// saved as UTF-16, six whole blocks that are never taken for bytes.
const std::vector<DosCase> text_files = {
    {"CRONLY", good, "-q -c MAC.TXT", {"-q", "-c", "MAC.TXT"}},
    {"WIDE", headerless(good), "--force -f WIDE.TXT", {"--force", "-f", "WIDE.TXT"}},
};

void write_text_files(const DosSession &session)
{
    std::string mac;
    std::string wide;
    for (std::size_t i = 0; i < good.size(); ++i)
        mac += hex_text(Bytes{good[i]}).substr(0, 2) + (i % 16 == 15 ? "\r" : " ");
    for (const char c : hex_text(good))
        wide += std::string{'\0', c};
    session.write_file("MAC.TXT", mac);
    session.write_file("WIDE.TXT", wide);
}

class DosTextFiles : public DosFiles {
protected:
    static void SetUpTestSuite() { run_session(text_files, write_text_files); }
};

TEST_F(DosTextFiles, AsOnTheVirtualDisplay)
{
    for (const DosCase &c : text_files)
        expect_same_as_sim(c);
    EXPECT_EQ(session->outcome(text_files[0]).out, "Device and file match - no error\r\n");
    EXPECT_EQ(session->outcome(text_files[1]).eeprom, headerless(good)) << "nothing written";
    EXPECT_EQ(session->outcome(text_files[1]).status, 1);
}

} // namespace
