// -e: the extension block at offsets 80h to FFh of a 256-byte EEPROM takes
// part when byte 126 says so: the device's, or in the compare and update
// modes the file's.
#include <algorithm>
#include <fstream>
#include <string>

#include "display_fixture.h"

namespace {

const char *const no_file = "no input file specified - no update check performed\n";
const std::string no_pointer = "the display announces 3 blocks but has no E-DDC segment pointer\n";

// A dump of two blocks: the title, then one line per block.
std::string dump(const std::string &title, const Bytes &edid)
{
    const Bytes base(edid.begin(), edid.begin() + 128);
    const Bytes extension(edid.begin() + 128, edid.end());
    return "\n" + title + ":\n" + hex_text(base) + "\n" + hex_text(extension) + "\n";
}

// The 50 ms pauses of a run: two in the read, one per byte written, one
// after the read-back.
long pauses(const std::vector<std::string> &log)
{
    return std::count(log.begin(), log.end(), "wait 50");
}

Bytes without_extension(Bytes edid)
{
    edid.resize(128);
    edid[126] = 0;
    return with_checksum(edid);
}

Bytes first_block(const Bytes &edid)
{
    return Bytes(edid.begin(), edid.begin() + 128);
}

class Extension : public DisplayRun {
protected:
    const Bytes device = sample_edid_with_extension();

    void SetUp() override
    {
        DisplayRun::SetUp();
        output(0)["eeprom"] = hex_text(device);
    }
};

TEST_F(Extension, TheDumpShowsASecondLine)
{
    ProgramResult r = run({"-e"});
    EXPECT_EQ(r.out, usage_text() + dump("EDID read from device", device) + no_file);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(pauses(call_log()), 2);
    r = run({});
    EXPECT_EQ(r.out, usage_text() + device_dump(first_block(device)) + no_file) << "without -e";
}

// Byte 126 = 0: -e changes nothing, call for call.
TEST_F(Extension, NoExtensionMeansAPlainRun)
{
    Bytes eeprom_image = without_extension(device);
    eeprom_image.insert(eeprom_image.end(), 128, 0xFF);
    output(0)["eeprom"] = hex_text(eeprom_image);
    const ProgramResult plain = run({"-p"});
    const std::vector<std::string> plain_log = call_log();
    const ProgramResult with_e = run({"-p", "-e"});
    EXPECT_EQ(with_e.out, plain.out);
    EXPECT_EQ(with_e.status, 0);
    EXPECT_EQ(call_log(), plain_log);
}

// Blocks beyond the second lie behind the E-DDC segment pointer: a display
// without one is refused when a run needs them, and only then.
TEST_F(Extension, ADisplayWithoutASegmentPointerIsRefusedWhenTheThirdBlockIsNeeded)
{
    Bytes three_blocks = device;
    three_blocks[126] = 2;
    three_blocks = with_checksum(first_block(three_blocks));
    three_blocks.insert(three_blocks.end(), device.begin() + 128, device.end());
    output(0)["eeprom"] = hex_text(three_blocks);
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-e"}, {"-e", "-p"}, {"-e", "-p", "-s", "backup.txt"}}) {
        const ProgramResult r = run(args);
        EXPECT_EQ(r.out, usage_text() + no_pointer) << args.size();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(eeprom(0), three_blocks) << "nothing written";
    }
    EXPECT_FALSE(std::ifstream(dir + "/backup.txt").good()) << "nothing saved";
    const ProgramResult plain = run({"-q"});
    EXPECT_EQ(plain.out, no_file) << "a run of the base block alone never asks for the pointer";
    EXPECT_EQ(plain.status, 0);

    // A broken header makes byte 126 a byte nobody can believe: -e takes
    // the first 256 bytes, which need no pointer, and -p mends the header.
    three_blocks[1] = 0x00;
    output(0)["eeprom"] = hex_text(three_blocks);
    const std::string not_believed = "note: the display's base block is damaged, so its byte 126 (02h) is "
                                     "not believed: -e takes the EEPROM's first 256 bytes\n";
    ProgramResult r = run({"-q", "-e", "-p"});
    EXPECT_EQ(r.out, not_believed);
    EXPECT_EQ(r.status, 0);
    three_blocks[1] = 0xFF;
    EXPECT_EQ(eeprom(0), three_blocks) << "the header mended, nothing else";

    // A file of three blocks: its third block must be read before anything
    // is written, and a display without the pointer cannot give it.
    Bytes file = three_blocks;
    file[1] = 0xFF;
    file = with_checksum(first_block(file));
    file.insert(file.end(), three_blocks.begin() + 128, three_blocks.end());
    file.insert(file.end(), device.begin() + 128, device.end());
    const std::string name = write_file("three.txt", hex_text(file));
    std::remove((dir + "/calls.txt").c_str());
    r = run({"-e", "-f", name});
    const std::string file_no_pointer =
        "the file announces 3 blocks but the display has no E-DDC segment pointer\n";
    EXPECT_EQ(r.out, usage_text() + file_no_pointer);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(eeprom(0), three_blocks) << "nothing written";
    r = run({"-e", "-c", name});
    EXPECT_EQ(r.out, usage_text() + file_no_pointer);
    EXPECT_EQ(r.status, 1);

    // A file that announces more blocks than it holds is short.
    const std::string short_name = write_file("short.txt", hex_text(three_blocks));
    r = run({"-q", "-e", "-c", short_name});
    EXPECT_EQ(r.out, "Error reading filename short.txt - only 256 of 384 EDID bytes found\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(Extension, CompareCoversBothBlocks)
{
    const std::string same = write_file("same.txt", hex_text(device));
    ProgramResult r = run({"-e", "-c", same});
    EXPECT_EQ(r.out, usage_text() + dump("EDID read from device", device) +
                         dump("EDID read from file", device) + "Device and file match - no error\n");
    EXPECT_EQ(r.status, 0);

    Bytes other = device;
    other[200] ^= 0x40;
    const std::string name = write_file("other.bin", binary_text(other));
    r = run({"-q", "-e", "-c", name});
    EXPECT_EQ(r.out, "Device - file mismatch ERROR at index 200\n");
    EXPECT_EQ(r.status, 1);
    r = run({"-q", "-c", name});
    EXPECT_EQ(r.out, "Device and file match - no error\nnote: only the base block was compared; the "
                     "display and the file announce 1 extension block (-e takes it)\n")
        << "without -e the base block alone, and a word on the rest";
}

// All 256 bytes are written, one transaction each, and all are read back.
TEST_F(Extension, UpdateWritesAndReadsBackBothBlocks)
{
    Bytes eeprom_image = without_extension(device);
    eeprom_image.insert(eeprom_image.end(), 128, 0xFF);
    output(0)["eeprom"] = hex_text(eeprom_image);
    const Bytes file = sample_edid_with_extension(1);
    const std::string name = write_file("new.txt", hex_text(file));
    ProgramResult r = run({"-e", "-f", name});
    EXPECT_EQ(r.out, usage_text() + dump("EDID read from device", eeprom_image) +
                         dump("EDID read from file", file) + "Update successful\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(eeprom(0), file);
    EXPECT_EQ(pauses(call_log()), 2 + 256 + 1);

    r = run({"-q", "-e", "-f", name});
    EXPECT_EQ(r.out, "Device and file match - no update performed\n");
    EXPECT_EQ(pauses(call_log()), 2) << "nothing written";
}

// In the compare and update modes the file's byte 126 decides, whatever the
// device's says: a file without an extension block writes the base block
// alone and leaves offsets 80h to FFh as they were.
TEST_F(Extension, TheFileDecides)
{
    const Bytes file = without_extension(sample_edid(1));
    const std::string name = write_file("base.txt", hex_text(file));
    const ProgramResult r = run({"-e", "-f", name});
    EXPECT_EQ(r.out, usage_text() + device_dump(first_block(device)) + file_dump(file) + "Update successful\n");
    EXPECT_EQ(r.status, 0);
    Bytes expected = file;
    expected.insert(expected.end(), device.begin() + 128, device.end());
    EXPECT_EQ(eeprom(0), expected);
    EXPECT_EQ(pauses(call_log()), 2 + 128 + 1);
}

// The update-file checks cover the extension block's checksum; the header
// is the base block's alone.
TEST_F(Extension, TheExtensionChecksumIsChecked)
{
    Bytes file = sample_edid_with_extension(1);
    file[255] = (file[255] + 0x10) & 0xFF;
    const std::string name = write_file("bad.bin", binary_text(file));
    std::remove((dir + "/calls.txt").c_str());
    ProgramResult r = run({"-e", "-f", name});
    EXPECT_EQ(r.out, usage_text() + "Error reading filename bad.bin - checksum error in the extension "
                                    "block: the bytes add up to 10h, not 00h (--force writes it anyway)\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(call_count(call_log()), 0);
    EXPECT_EQ(eeprom(0), device);

    r = run({"-q", "-e", "--force", "-f", name});
    EXPECT_EQ(r.out, "Update successful\n");
    EXPECT_EQ(eeprom(0), file);

    file = sample_edid_with_extension(1);
    std::string text = hex_text(file);
    text.replace(3 * (128 + 5), 2, "zz");
    r = run({"-q", "-e", "--force", "-f", write_file("zz.txt", text)});
    EXPECT_EQ(r.out, "Error reading filename zz.txt - the token at index 133 is not a hexadecimal byte\n");
}

TEST_F(Extension, AFileMustHoldTheBlocksByte126Promises)
{
    const Bytes file = sample_edid_with_extension(1);
    const std::pair<std::string, std::string> files[] = {
        {hex_text(first_block(file)), "only 128 of 256 EDID bytes found"},
        {binary_text(file).substr(0, 200),
         "a binary EDID file holds whole blocks of 128 bytes, and this one 200"},
        {hex_text(file).substr(0, 3 * 100), "only 100 of 128 EDID bytes found"},
    };
    for (const auto &[body, message] : files) {
        write_file("short.txt", body);
        for (const char *mode : {"-c", "-f"}) {
            std::remove((dir + "/calls.txt").c_str());
            const ProgramResult r = run({"-q", "-e", mode, "short.txt"});
            EXPECT_EQ(r.out, "Error reading filename short.txt - " + message + "\n") << mode;
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(call_count(call_log()), 0);
        }
    }
    // Without an extension block 128 bytes are the whole file.
    const std::string base = write_file("base.txt", hex_text(without_extension(device)));
    EXPECT_EQ(run({"-q", "-e", "-c", base}).out, "Device - file mismatch ERROR at index 126\n");
}

// A 24C01 holds 128 bytes: offsets 80h to FFh wrap onto the base block, as
// the read of 80h shows. Writing the extension block there would overwrite
// the base block, so neither mode runs.
TEST_F(Extension, APartThatCannotHoldTheExtensionIsRefused)
{
    const Bytes part = without_extension(device);
    output(0)["eeprom"] = hex_text(part);
    const std::string name = write_file("new.txt", hex_text(sample_edid_with_extension(1)));
    const std::string refused = "the display's EEPROM holds 128 bytes: offsets 80h to FFh repeat "
                                "00h to 7Fh\n";
    for (const char *mode : {"-f", "-c"}) {
        const ProgramResult r = run({"-e", mode, name});
        EXPECT_EQ(r.out, usage_text() + "\nEDID read from device:\n" + hex_text(part) + "\n" +
                             hex_text(part) + "\n" + refused)
            << mode;
        EXPECT_EQ(r.status, 1) << mode;
        EXPECT_EQ(eeprom(0), part) << mode << ": nothing written";
    }
    // Without a block to write at 80h the part is just a part.
    const ProgramResult r = run({"-q", "-e"});
    EXPECT_EQ(r.status, 0);
}

TEST_F(Extension, TheBackupHoldsBothBlocks)
{
    ProgramResult r = run({"-q", "-e", "-s", "both.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file("both.txt"), hex_text(first_block(device)) + "\n" +
                                         hex_text(Bytes(device.begin() + 128, device.end())) + "\n");
    r = run({"-q", "-e", "-s", "both.bin"});
    EXPECT_EQ(read_file("both.bin"), binary_text(device));
    r = run({"-q", "-e", "-c", "both.txt"});
    EXPECT_EQ(r.out, "Device and file match - no error\n");
    r = run({"-q", "-e", "-c", "both.bin"});
    EXPECT_EQ(r.out, "Device and file match - no error\n");
}

} // namespace
