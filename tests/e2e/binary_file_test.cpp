// Binary EDID files, as the kernel's /sys/class/drm/*/edid and other EDID
// tools hold them: a file whose first byte is 00h is its bytes, taken as
// they are; -c, -f and the update-file checks treat it as a text file.
#include <string>

#include "display_fixture.h"

namespace {

class BinaryFile : public DisplayRun {
protected:
    const Bytes device = sample_edid();

    std::string head() { return usage_text() + device_dump(device); }
};

TEST_F(BinaryFile, CompareAndUpdateTakeTheBytes)
{
    const std::string same = write_file("same.bin", binary_text(device));
    ProgramResult r = run({"-c", same});
    EXPECT_EQ(r.out, head() + file_dump(device) + "Device and file match - no error\n");
    EXPECT_EQ(r.status, 0);

    Bytes other = sample_edid(1);
    const std::string name = write_file("other.edid", binary_text(other));
    r = run({"-c", name});
    EXPECT_EQ(r.out, head() + file_dump(other) + "Device - file mismatch ERROR at index 12\n");
    EXPECT_EQ(r.status, 1);

    r = run({"-f", name});
    EXPECT_EQ(r.out, head() + file_dump(other) + "Update successful\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(eeprom(0), other);
}

// Bytes that DOS text drops or ends at (0Dh, 1Ah), blanks and what would be
// a bad token in text are plain data in a binary file, and what follows the
// first 128 bytes (the extension block of a kernel's 256-byte file) is left
// out without -e.
TEST_F(BinaryFile, EveryByteIsData)
{
    Bytes file = device;
    file[60] = 0x0D;
    file[61] = 0x1A;
    file[62] = 0x0A;
    file[63] = 0x20;
    file[64] = '-';
    file = with_checksum(file);
    const std::string name = write_file("kernel.edid", binary_text(file) + binary_text(sample_extension()));
    ProgramResult r = run({"-q", "-f", name});
    EXPECT_EQ(r.out, "Update successful\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(eeprom(0), file);
    r = run({"-q", "-c", name});
    EXPECT_EQ(r.out, "Device and file match - no error\n");
}

TEST_F(BinaryFile, AShortFileIsRefusedWithTheBytesFound)
{
    const std::string full = binary_text(sample_edid(1));
    const std::pair<std::string, long> files[] = {
        {full.substr(0, 1), 1}, {full.substr(0, 100), 100}, {full.substr(0, 127), 127}};
    for (const auto &[body, found] : files) {
        const std::string name = write_file("short.bin", body);
        for (const char *mode : {"-c", "-f"}) {
            const ProgramResult r = run({mode, name});
            EXPECT_EQ(r.out, usage_text() + "Error reading filename short.bin - only " +
                                 std::to_string(found) + " of 128 EDID bytes found\n")
                << mode << " " << found;
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(eeprom(0), device);
            EXPECT_EQ(call_count(call_log()), 0) << "the file is read before the channel opens";
        }
    }
}

// The header and checksum checks hold for binary files; --force lets them
// through. A binary file has no token that could be bad.
TEST_F(BinaryFile, TheUpdateChecksApply)
{
    Bytes no_header = sample_edid(2);
    no_header[7] = 0x01;
    no_header = with_checksum(no_header);
    Bytes bad_sum = sample_edid(2);
    bad_sum[127] ^= 0x21;
    const std::pair<Bytes, std::string> cases[] = {
        {no_header, "bytes 0 to 7 are not the EDID header (--force writes it anyway)"},
        {bad_sum, "checksum error: the bytes add up to E1h, not 00h (--force writes it anyway)"},
    };
    for (const auto &[block, message] : cases) {
        const std::string name = write_file("refused.bin", binary_text(block));
        ProgramResult r = run({"-f", name});
        EXPECT_EQ(r.out, usage_text() + "Error reading filename refused.bin - " + message + "\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(eeprom(0), device);

        r = run({"-q", "--force", "-f", name});
        EXPECT_EQ(r.out, "Update successful\n") << message;
        EXPECT_EQ(eeprom(0), block);
        output(0)["eeprom"] = hex_text(device);
    }
}

// Only a first byte 00h makes a file binary: a text body is never read as
// bytes, even one with a NUL byte later on.
TEST_F(BinaryFile, OnlyAFirstNulByteMakesAFileBinary)
{
    std::string text = hex_text(device);
    const std::string name = write_file("text.txt", text.substr(0, 3) + std::string(1, '\0') + text.substr(4));
    const ProgramResult r = run({"-q", "-f", name});
    EXPECT_EQ(r.out, "Error reading filename text.txt - the token at index 1 is not a hexadecimal byte\n");
    EXPECT_EQ(r.status, 1);
}

} // namespace
