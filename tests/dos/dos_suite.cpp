/*
 * Makes the EDID blocks the tests use and runs the DOSBox session a suite's tests share.
 * run_session() has to come first, as it sets the session and wall_seconds that the comparison
 * with the simulator reads. One failed test is enough to keep the session's folder.
 */
#include "dos_suite.h"

#include <cstdio>
#include <fstream>
#include <sstream>

// Makes the 128 bytes add up to a multiple of 256: a sum of 1000 leaves 232, so the last byte is
// 24. The outer % turns 256 into 0 when the sum is already a multiple.
Bytes with_checksum(Bytes block)
{
    int sum = 0;
    for (std::size_t i = 0; i < 127; ++i)
        sum += block[i];
    block[127] = (256 - sum % 256) % 256;
    return block;
}

// Vendor bytes 6Bh 38h spell ZYX, and 21h 43h is model 17185, low byte first. The variant changes
// byte 12 and the pattern in bytes 54 to 125, so images of different variants differ; above EFh it
// would overflow byte 12.
Bytes edid_block(int variant, int extensions)
{
    Bytes b = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x6B, 0x38, 0x21, 0x43, 0x10 + variant,
               0,    0,    0,    12,   0x22, 0x01, 0x04, 0xA5, 53,   30,   0x78, 0x3A};
    b.resize(128, 0x01);
    for (std::size_t i = 54; i < 126; ++i)
        b[i] = (static_cast<int>(i) * 7 + variant) & 0xFF;
    b[126] = extensions;
    return with_checksum(b);
}

const std::string vdisplay_usage =
    "use: VDISPLAY FILE     put the EEPROM bytes of FILE on output 0 (resident)\r\n"
    "     VDISPLAY /S FILE  save the resident EEPROM to the new file FILE\r\n"
    "     VDISPLAY FILE FILE1  FILE on output 0, FILE1 on output 1\r\n"
    "     VDISPLAY FILE /U:N [FILE1 [/U:N]]  byte N of the file before /U:N\r\n"
    "                       (decimal, or hex ending in H) reads with bit 0\r\n"
    "                       inverted after its first read\r\n"
    "     a FILE holds 128 or 256 hex bytes, or a multiple of 256 up to 8192\r\n";

std::string bytes_of(const Bytes &entries)
{
    std::string text;
    for (const int value : entries)
        text += static_cast<char>(value);
    return text;
}

// The checksum is not worked out again, so a block that was valid no longer adds up.
Bytes headerless(Bytes block)
{
    for (std::size_t i = 0; i < 8; ++i)
        block[i] = 0;
    return block;
}

void DosSuite::run_session(const std::vector<DosCase> &cases, void (*write_files)(const DosSession &))
{
    session = std::make_unique<DosSession>();
    // The cases read these files, so they must exist before DOSBox starts.
    write_files(*session);
    wall_seconds = session->run(cases);
    std::printf("DOSBox session of %zu runs: %.1f s\n", cases.size(), wall_seconds);
}

void DosSuite::TearDown()
{
    if (HasFailure())
        session->keep();
}

void DosSuite::expect_same_as_sim(const DosCase &c)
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

// Lines that lack a name and five numbers are skipped. With no match the result is an empty
// ComSizes, which the stack test recognises by an image_end of 0.
ComSizes com_sizes_of(const std::string &program)
{
    std::ifstream in(std::string(DDCEDID_DOS_DIR) + "/com_sizes.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        ComSizes sizes;
        if (words >> name >> sizes.bytes >> sizes.need >> sizes.resident >> sizes.image_end >>
                sizes.stack_floor &&
            name == program)
            return sizes;
    }
    return {};
}
