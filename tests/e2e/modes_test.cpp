// The compare, update and patch modes on a virtual display.
#include <algorithm>
#include <string>

#include "display_fixture.h"

namespace {

const std::string read_failed = read_failed_message;

// Waits of a run that reads, writes `bytes` single-byte transactions and
// closes: 2,597 ms for the read alone, 121 ms per byte written.
unsigned waits_with_writes(int bytes)
{
    // For the eight header bytes this gives 2597 + 8 * 121 = 3565 ms.
    return default_read_wait_ms + 121u * static_cast<unsigned>(bytes);
}

// Fixture for runs against output 0, which the tests expect to hold the block in device at the
// start. head() is what a run without -q prints before it turns to the file: the usage text and
// the dump of the device.
class Modes : public DisplayRun {
protected:
    const Bytes device = sample_edid();

    std::string head() { return usage_text() + device_dump(device); }
};

// The second run shows what -q takes away: the usage text and both dumps go, while the result line
// and the status stay.
TEST_F(Modes, CompareReportsAMatch)
{
    const std::string file = write_file("good.txt", hex_text(device));
    ProgramResult r = run({"-c", file});
    EXPECT_EQ(r.out, head() + file_dump(device) + "Device and file match - no error\n");
    EXPECT_EQ(r.status, 0);
    r = run({"-q", "-c", file});
    EXPECT_EQ(r.out, "Device and file match - no error\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Modes, CompareReportsTheFirstMismatch)
{
    // Each case lists the offsets to alter and the index to be reported, which is the lowest of
    // them: 5 and 9 give 5. Offsets 0 and 127 cover both ends of the block.
    const std::pair<std::vector<int>, int> cases[] = {{{0}, 0}, {{0, 5}, 0}, {{5, 9}, 5}, {{127}, 127}};
    for (const auto &[indexes, first] : cases) {
        Bytes file = device;
        // Flipping one bit is enough to differ. The checksum is not recomputed, and the run is
        // still expected to report a mismatch rather than a bad file.
        for (int i : indexes)
            file[static_cast<size_t>(i)] ^= 0x01;
        const std::string name = write_file("other.txt", hex_text(file));
        const ProgramResult r = run({"-c", name});
        EXPECT_EQ(r.out, head() + file_dump(file) + "Device - file mismatch ERROR at index " +
                             std::to_string(first) + "\n");
        EXPECT_EQ(r.status, 1);
    }
}

// A file that is not bytes can never match: compare refuses it like update.
TEST_F(Modes, CompareRefusesAWordThatIsNotAByte)
{
    std::string text = hex_text(device);
    // The text takes three characters a byte, two digits and a separator, so the byte at offset 1
    // starts at character 3.
    text.replace(3, 2, "-1"); // offset 1 holds FFh
    const std::string name = write_file("minus.txt", text);
    const ProgramResult r = run({"-c", name});
    EXPECT_EQ(r.out, usage_text() + "Error reading filename minus.txt - the token at index 1 is not a "
                                    "hexadecimal byte\n");
    EXPECT_EQ(r.status, 1);
}

// The file is read before the channel opens: one that cannot be used ends
// the run before a single serial control call.
TEST_F(Modes, AFileThatCannotBeUsedEndsEitherModeWithoutWriting)
{
    const std::string full = hex_text(sample_edid(1));
    // At three characters a byte, the first 300 characters hold exactly 100 bytes.
    write_file("short.txt", full.substr(0, 100 * 3));
    write_file("empty.txt", "");
    // All 128 bytes are in this file, but the 1Ah character after the 64th ends the reading, so 64
    // is the count expected.
    write_file("early.txt", full.substr(0, 64 * 3) + "\x1A" + full.substr(64 * 3));
    const std::pair<std::string, std::string> files[] = {
        {"short.txt", "Error reading filename short.txt - only 100 of 128 EDID bytes found\n"},
        {"empty.txt", "Error reading filename empty.txt - only 0 of 128 EDID bytes found\n"},
        {"early.txt", "Error reading filename early.txt - only 64 of 128 EDID bytes found\n"},
        {"missing.txt", "Error opening filename missing.txt\n"},
    };
    for (const auto &[name, message] : files) {
        for (const char *mode : {"-c", "-f"}) {
            const ProgramResult r = run({mode, name});
            EXPECT_EQ(r.out, usage_text() + message) << mode << " " << name;
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(eeprom(0), device);
            EXPECT_EQ(call_count(call_log()), 0) << mode << " " << name << ": the channel never opened";
            EXPECT_EQ(total_wait_ms(call_log()), 0u) << mode << " " << name;
        }
    }
}

TEST_F(Modes, UpdateOnAnEqualBlockWritesNothing)
{
    const std::string file = write_file("same.txt", hex_text(device));
    const std::string before = written_display_text();
    const ProgramResult r = run({"-f", file});
    EXPECT_EQ(r.out, head() + file_dump(device) + "Device and file match - no update performed\n");
    EXPECT_EQ(r.status, 0);
    // The waits add up to those of a plain read, which leaves no room for a write, at 121 ms a
    // byte, or for a read-back.
    EXPECT_EQ(total_wait_ms(call_log()), default_read_wait_ms);
    EXPECT_EQ(display_text(), before) << "nothing saved";
}

TEST_F(Modes, UpdateWritesAllBytesVerifiesAndSavesForTheNextRun)
{
    Bytes file = device;
    file[100] ^= 0xFF;
    // The changed byte 100 breaks the block's sum, so the checksum is made to hold again before
    // the file is used without --force.
    file = with_checksum(file);
    const std::string name = write_file("new.txt", hex_text(file));
    ProgramResult r = run({"-f", name});
    EXPECT_EQ(r.out, head() + file_dump(file) + "Update successful\n");
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> log = call_log();
    // The read and 128 writes take 2597 + 128 * 121 = 18085 ms; the pause and the read-back add 50
    // + 2492, which makes 20627.
    EXPECT_EQ(total_wait_ms(log), 20627u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "wait 50"), 128 + 3);
    EXPECT_EQ(eeprom(0), file);

    // A second run starts from the saved display file, so a match here shows that the new bytes
    // outlived the first run.
    r = run({"-q", "-c", name});
    EXPECT_EQ(r.out, "Device and file match - no error\n");
}

TEST_F(Modes, UpdateEndsInFailureWhenTheReadBackDiffers)
{
    // The protected part still lets the write run to its end, so the difference comes to light in
    // the read-back and not as a failed write.
    output(0)["write_protect"] = true;
    const std::string other = write_file("other.txt", hex_text(sample_edid(4)));
    const ProgramResult r = run({"-q", "-f", other});
    EXPECT_EQ(r.out, "Update FAILURE\nno byte changed: the EEPROM is probably write-protected\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(eeprom(0), device);
}

// A default update run makes 5,927 calls before its first write; each byte's
// transaction makes 119 (start 4, three bytes of 37, stop 4).
int first_call_of_byte(int offset)
{
    // Calls count from 1, so byte 0 starts at 5927 + 1 and byte 10 at 5928 + 1190 = 7118. Offset
    // 128 gives 21160, the first call after the last byte's stop.
    return 5928 + 119 * offset;
}

// A part whose upper half is protected keeps offsets 64 to 127: the
// read-back tells how much of the file the display now holds.
TEST_F(Modes, AReadBackThatDiffersSaysHowMuchOfTheFileWentIn)
{
    output(0)["write_protect_from"] = 64;
    Bytes file = device;
    // XOR with a value other than zero changes each byte from 8 to 125. The header and the
    // extension count in byte 126 stay as they were.
    for (std::size_t i = 8; i < 126; ++i)
        file[i] = static_cast<int>(file[i] ^ 0x5A);
    file = with_checksum(file);
    int kept_equal = 0; // offsets from 64 whose old byte is the file's anyway
    // Byte 126 is equal in both blocks, and the checksum in byte 127 may happen to be. The number
    // is therefore counted here rather than written down; with one equal byte the message says 65
    // and 63.
    for (std::size_t i = 64; i < 128; ++i)
        kept_equal += file[i] == device[i] ? 1 : 0;
    const std::string name = write_file("new.txt", hex_text(file));
    const ProgramResult r = run({"-q", "-f", name});
    EXPECT_EQ(r.out, "Update FAILURE\nthe display now holds " + std::to_string(64 + kept_equal) +
                         " bytes of the file and " + std::to_string(64 - kept_equal) + " others\n");
    EXPECT_EQ(r.status, 1);
    Bytes expected = device;
    std::copy(file.begin(), file.begin() + 64, expected.begin());
    EXPECT_EQ(eeprom(0), expected);
}

TEST_F(Modes, AWriteFailingPartWayLeavesTheBytesBeforeIt)
{
    const Bytes file = sample_edid(5);
    const std::string name = write_file("new.txt", hex_text(file));
    // The failures fall on the first call of a byte's start, on the first bit after it, and on the
    // first call of a stop, which comes after 4 + 3 * 37 = 115 calls.
    const std::pair<int, std::string> cases[] = {
        {first_call_of_byte(0), "failure attempting to set SDA hi on start bit\n"},
        {first_call_of_byte(10), "failure attempting to set SDA hi on start bit\n"},
        {first_call_of_byte(10) + 4, ""}, // first bit of A0h
        {first_call_of_byte(127) + 115, "failure attempting to set SDA lo on stop bit\n"},
    };
    for (const auto &[call, message] : cases) {
        // An earlier case may have left bytes of the file in the EEPROM, so each case starts again
        // from the old block.
        output(0)["eeprom"] = hex_text(device);
        display["fail_call"] = call;
        const ProgramResult r = run({"-q", "-f", name});
        // Whole-number division gives the count of finished bytes. The last case is 127 * 119 +
        // 115 calls after byte 0 began, which gives 127: a byte whose stop fails is not counted
        // and is expected to keep its old value.
        const int offset = (call - first_call_of_byte(0)) / 119;
        const std::string written =
            offset == 0 ? "no byte was written: the display holds what it held before\n"
                        : std::to_string(offset) +
                              " of 128 bytes were written: the display now holds part of the file\n";
        EXPECT_EQ(r.out, message + "\nEDID write failed\n" + written) << call;
        EXPECT_EQ(r.status, 1);
        Bytes expected = device;
        for (int i = 0; i < offset; ++i)
            expected[static_cast<size_t>(i)] = file[static_cast<size_t>(i)];
        EXPECT_EQ(eeprom(0), expected) << call;
    }
}

TEST_F(Modes, AReadBackThatFailsIsReported)
{
    const std::string name = write_file("new.txt", hex_text(sample_edid(6)));
    // Offset 128 is one past the block, so all writes are done when the call fails. The EEPROM
    // must then hold the whole file although the run ends with status 1.
    display["fail_call"] = first_call_of_byte(128); // first call of the read-back
    const ProgramResult r = run({"-q", "-f", name});
    EXPECT_EQ(r.out, "failure attempting to set SDA hi on start bit\n" + read_failed +
                         "the block was written but could not be read back: ddcedid -c new.txt "
                         "checks it\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(eeprom(0), sample_edid(6));
}

TEST_F(Modes, APartStillBusyAfterThePauseFailsTheWrite)
{
    // A write cycle of 100 ms outlasts the 50 ms pause after a byte. The first byte is stored, but
    // the part is still busy when the second one is sent, so the count stops at 1.
    output(0)["write_cycle_ms"] = 100;
    const Bytes file = sample_edid(7);
    const std::string name = write_file("new.txt", hex_text(file));
    const ProgramResult r = run({"-q", "-f", name});
    EXPECT_EQ(r.out, "\nEDID write failed\n1 of 128 bytes were written: the display now holds "
                     "part of the file\n");
    EXPECT_EQ(r.status, 1);
    Bytes expected = device;
    expected[0] = file[0];
    EXPECT_EQ(eeprom(0), expected) << "only the first byte went in";
}

TEST_F(Modes, PatchWritesTheHeaderAndNothingElse)
{
    ProgramResult r = run({"-p"});
    EXPECT_EQ(r.out, head());
    EXPECT_EQ(r.status, 0);
    // The read-back of the header and its pause come after the writes.
    EXPECT_EQ(total_wait_ms(call_log()), waits_with_writes(8) + 2492 + 50) << "a good header is written too";

    Bytes broken = device;
    for (int i = 0; i < 8; ++i)
        broken[static_cast<size_t>(i)] = 0x5A;
    output(0)["eeprom"] = hex_text(broken);
    r = run({"-p"});
    EXPECT_EQ(r.out, usage_text() + device_dump(broken)) << "the dump shows the bytes before";
    EXPECT_EQ(r.status, 0);
    // Only the eight header bytes had been spoiled, so equality with the old block shows both that
    // the header was mended and that the other 120 bytes were left alone.
    EXPECT_EQ(eeprom(0), device);
}

TEST_F(Modes, APatchThatFailsIsReported)
{
    // A patch makes the same calls as an update up to its first write, so this stops it at the
    // start of header byte 3.
    display["fail_call"] = first_call_of_byte(3);
    const ProgramResult r = run({"-q", "-p"});
    EXPECT_EQ(r.out, "failure attempting to set SDA hi on start bit\n"
                     "failure while performing patch edid command\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(Modes, TheDeviceDumpIsItselfAValidEdidFile)
{
    const ProgramResult shown = run({});
    const std::string marker = "EDID read from device:\n";
    const size_t at = shown.out.find(marker);
    ASSERT_NE(at, std::string::npos);
    // The dump line is 128 bytes of three characters and one character more. It is cut out
    // unchanged to serve as the file of the next run.
    const std::string line = shown.out.substr(at + marker.size(), 128 * 3 + 1);
    const std::string name = write_file("saved.txt", line);
    EXPECT_EQ(run({"-q", "-c", name}).out, "Device and file match - no error\n");
}

} // namespace
