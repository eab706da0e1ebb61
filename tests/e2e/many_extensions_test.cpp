// A base block whose byte 126 announces 128 extension blocks or more (80h to
// FFh, the byte's upper half), on a virtual display whose EEPROM holds them
// all: -l, -e, -s and -c take every block the byte announces, without -e the
// note counts them, and -f refuses to write them; the EEPROM never changes.
#include <string>

#include "display_fixture.h"

namespace {

const char *const no_file = "no input file specified - no update check performed\n";
const char *const summary = "ZYX model 17185 serial 16 no name checksum ok";

// An extension block holding an empty DisplayID 1.3 section.
Bytes displayid_block()
{
    Bytes b(128, 0);
    b[0] = 0x70;
    b[1] = 0x13;
    b[5] = 0x100 - 0x13;
    return with_checksum(b);
}

// The base block announcing `extensions` blocks, then the blocks: a
// CTA-861 block at odd numbers, a DisplayID block at even ones.
Bytes edid_of(int extensions)
{
    Bytes edid = sample_edid();
    edid[126] = extensions;
    edid = with_checksum(edid);
    for (int k = 1; k <= extensions; ++k) {
        const Bytes block = k % 2 == 1 ? sample_extension(k % 7) : displayid_block();
        edid.insert(edid.end(), block.begin(), block.end());
    }
    return edid;
}

Bytes block_of(const Bytes &edid, std::size_t k)
{
    return Bytes(edid.begin() + static_cast<long>(128 * k), edid.begin() + static_cast<long>(128 * (k + 1)));
}

// One hexadecimal line per block, as the dumps and text backups hold them.
std::string block_lines(const Bytes &edid)
{
    std::string text;
    for (std::size_t k = 0; k < edid.size() / 128; ++k)
        text += hex_text(block_of(edid, k)) + "\n";
    return text;
}

// The -l line's blocks part: ", N blocks: " and each extension block's kind.
std::string listed_blocks(int extensions)
{
    std::string text = ", " + std::to_string(extensions + 1) + " blocks";
    for (int k = 1; k <= extensions; ++k)
        text += std::string(k == 1 ? ": " : ", ") + (k % 2 == 1 ? "CTA-861 revision 3" : "DisplayID");
    return text;
}

class ManyExtensions : public DisplayRun {
protected:
    Bytes edid;
    Bytes image; // the EEPROM: the EDID, erased bytes up to a whole segment

    void use(int extensions)
    {
        edid = edid_of(extensions);
        image = edid;
        image.resize((image.size() + 255) / 256 * 256, 0xFF);
        display = {{"clock", "virtual"}, {"call_log", "calls.txt"}};
        output(0)["eeprom"] = hex_text(image);
    }
};

TEST_F(ManyExtensions, EveryModeTakesAllTheBlocksTheUpperHalfOfByte126Announces)
{
    for (const int extensions : {0x80, 0xFF}) {
        use(extensions);
        const std::string label = std::to_string(extensions) + " extension blocks";
        const std::string count = std::to_string(extensions);
        const std::string whole = write_file("whole.txt", block_lines(edid));
        Bytes base = block_of(edid, 0);
        const std::string base_name = write_file("base.txt", hex_text(base));
        Bytes other = edid;
        other[128 * static_cast<std::size_t>(extensions) + 5] ^= 0x01; // in the last block
        const std::string other_name = write_file("other.txt", block_lines(other));

        ProgramResult r = run({"-l"});
        EXPECT_EQ(r.out, "-m 0: virtual-0 port-0 connected " + std::string(summary) +
                             listed_blocks(extensions) + "\n")
            << label << ": the whole line, however long";
        EXPECT_EQ(r.status, 0) << label;

        r = run({"-e"});
        EXPECT_EQ(r.out, usage_text() + "\nEDID read from device:\n" + block_lines(edid) + no_file) << label;
        EXPECT_EQ(r.status, 0) << label;

        const std::string text_backup = "backup-" + count + ".txt";
        const std::string binary_backup = "backup-" + count + ".bin";
        r = run({"-q", "-s", text_backup});
        EXPECT_EQ(r.out, no_file) << label;
        EXPECT_EQ(r.status, 0) << label;
        EXPECT_EQ(read_file(text_backup), block_lines(edid)) << label << ": every block, with or without -e";
        r = run({"-q", "-s", binary_backup});
        EXPECT_EQ(r.status, 0) << label;
        EXPECT_EQ(read_file(binary_backup), binary_text(edid)) << label;
        // edid-decode reads the byte as the same count and finds the last block.
        const ProgramResult decoded = run_program({EDID_DECODE_PATH, {dir + "/" + binary_backup}, {}, ""});
        EXPECT_NE(decoded.out.find("Extension blocks: " + count + "\n"), std::string::npos) << label;
        const std::string last_kind = extensions % 2 == 1 ? "CTA-861" : "DisplayID";
        EXPECT_NE(decoded.out.find("\nBlock " + count + ", " + last_kind + " Extension Block:\n"), std::string::npos)
            << label;

        r = run({"-q", "-e", "-c", whole});
        EXPECT_EQ(r.out, "Device and file match - no error\n") << label;
        EXPECT_EQ(r.status, 0) << label;
        r = run({"-q", "-e", "-c", other_name});
        EXPECT_EQ(r.out, "Device - file mismatch ERROR at index " + std::to_string(128 * extensions + 5) + "\n")
            << label;
        EXPECT_EQ(r.status, 1) << label;

        r = run({"-q", "-c", base_name});
        EXPECT_EQ(r.out, "Device and file match - no error\nnote: only the base block was compared; the "
                         "display and the file announce " +
                             count + " extension blocks (-e takes them)\n")
            << label;
        EXPECT_EQ(r.status, 0) << label;

        // The blocks beyond the first two are never written: a file that
        // holds them is written only where the display holds them already.
        r = run({"-q", "-e", "-f", whole});
        EXPECT_EQ(r.out, "Device and file match - no update performed\n") << label;
        EXPECT_EQ(r.status, 0) << label;
        r = run({"-q", "-e", "-f", other_name});
        EXPECT_EQ(r.out, "the file differs from the display in block " + std::to_string(extensions) +
                             ", and ddcedid writes the first 256 bytes only: nothing written\n")
            << label;
        EXPECT_EQ(r.status, 1) << label;

        EXPECT_EQ(eeprom(0), image) << label;
    }
}

} // namespace
