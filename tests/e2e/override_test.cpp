// --override on ddcedid-sim: FILE is checked as a whole, valid EDID first,
// then refused, as the virtual display is no kernel connector. The display is
// neither read nor changed.
#include <string>
#include <vector>

#include "display_fixture.h"

namespace {

class OverrideRun : public DisplayRun {
protected:
    void SetUp() override
    {
        DisplayRun::SetUp();
        // The EEPROM is given a known block, so that each case can check afterwards that it is
        // unchanged.
        output(0)["eeprom"] = hex_text(sample_edid());
    }
};

TEST_F(OverrideRun, AWholeValidEdidIsRefusedAsTheSimulatorHasNoKernel)
{
    Bytes headerless = sample_edid();
    // With byte 1 cleared and the checksum made to hold again, the header is the one thing wrong
    // with this block.
    headerless[1] = 0;
    Bytes two = sample_edid_with_extension();
    Bytes bad_extension = two;
    // Offset 200 lies in the second block, bytes 128 to 255, so block 0 still passes and the
    // message must name block 1.
    bad_extension[200] ^= 0x01;
    write_file("GOOD.BIN", binary_text(sample_edid()));
    write_file("GOOD.TXT", hex_text(sample_edid()));
    write_file("TWO.BIN", binary_text(two));
    write_file("NOHEAD.TXT", hex_text(with_checksum(headerless)));
    Bytes bad_sum = sample_edid();
    bad_sum[127] ^= 0x01;
    write_file("BADSUM.TXT", hex_text(bad_sum));
    write_file("BADEXT.BIN", binary_text(bad_extension));
    // This is the first half of a two-block EDID. Its block 0 still announces the extension, so
    // 256 bytes are expected and 128 found.
    write_file("HALF.BIN", binary_text(Bytes(two.begin(), two.begin() + 128)));
    const std::string none = "option --override gives an EDID to a Linux kernel's display connector: this "
                             "system has none\n";
    // Valid files and reset get as far as the refusal for want of a kernel. Each faulty file gets
    // a message of its own instead, which shows that the file is judged first.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--override", "GOOD.BIN"}, none},
        {{"--override", "GOOD.TXT", "-m", "1"}, none},
        {{"-q", "--override", "TWO.BIN"}, none},
        {{"--override", "reset", "-m", "0"}, none},
        {{"--override", "MISSING.BIN"}, "Error opening filename MISSING.BIN\n"},
        {{"--override", "NOHEAD.TXT"},
         "Error in --override NOHEAD.TXT - bytes 0 to 7 are not the EDID header: "
         "the kernel is given a whole, valid EDID only\n"},
        {{"--override", "BADSUM.TXT"},
         "Error in --override BADSUM.TXT - block 0's checksum does not hold: the "
         "kernel is given a whole, valid EDID only\n"},
        {{"--override", "BADEXT.BIN"},
         "Error in --override BADEXT.BIN - block 1's checksum does not hold: the "
         "kernel is given a whole, valid EDID only\n"},
        {{"--override", "HALF.BIN"}, "Error reading filename HALF.BIN - only 128 of 256 EDID bytes found\n"},
    };
    for (const auto &[args, message] : cases) {
        const ProgramResult r = run(args);
        EXPECT_EQ(r.out, message) << args[1];
        EXPECT_EQ(r.status, 1) << args[1];
        // The log must be empty altogether, so waits are ruled out as well as calls.
        EXPECT_TRUE(call_log().empty()) << args[1] << ": no serial control call";
        EXPECT_EQ(eeprom(0), sample_edid()) << args[1];
    }
}

} // namespace
