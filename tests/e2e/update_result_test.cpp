// What an update says when it does not end in success, and that it is what
// the EEPROM holds afterwards: a write that fails before any byte went in,
// one that fails part way, a read-back that fails after a whole write, and a
// read-back that differs. One block, and two with -e.
#include <string>

#include "display_fixture.h"

namespace {

const std::string start_failed = "failure attempting to set SDA hi on start bit\n";
const std::string stop_failed = "failure attempting to set SDA lo on stop bit\n";
const std::string write_failed = "\nEDID write failed\n";
const std::string read_failed = read_failed_message;

// The first serial control call of byte `offset`'s write transaction in a
// -q update of `blocks` blocks: the open makes 5 calls, each block's read
// 5,922, each byte's transaction 119 (start 4, three bytes of 37, stop 4).
// Byte 128 * blocks is the read-back's first call.
int first_call_of_byte(int blocks, int offset)
{
    return 5 + 5922 * blocks + 1 + 119 * offset;
}

// The call of byte `offset`'s transaction that lowers SDA for its STOP: the
// byte and its data are acknowledged by then.
int stop_of_byte(int blocks, int offset)
{
    return first_call_of_byte(blocks, offset) + 4 + 3 * 37;
}

struct UpdateCase {
    const char *what;
    int blocks;          // 1, or 2 with -e
    int port;            // the output written (-m 1 for port 1)
    int fail_call;       // 0: none
    const char *protect; // "write_protect" or "write_protect_from", or nullptr
    int file_bytes;      // the EEPROM afterwards: this many of the file's bytes, then the old ones
    std::string out;     // the whole output of a -q run; "%D" stands for the difference line
};

class UpdateResult : public DisplayRun {};

TEST_F(UpdateResult, EachFailureSaysWhatTheDisplayHolds)
{
    const std::string unverified_one =
        "the block was written but could not be read back: ddcedid -c new.txt checks it\n";
    const UpdateCase cases[] = {
        {"the first byte's start fails", 1, 0, first_call_of_byte(1, 0), nullptr, 0,
         start_failed + write_failed + "no byte was written: the display holds what it held before\n"},
        {"the first byte's stop fails", 1, 0, stop_of_byte(1, 0), nullptr, 0,
         stop_failed + write_failed + "no byte was written: the display holds what it held before\n"},
        {"byte 10 fails", 1, 0, first_call_of_byte(1, 10), nullptr, 10,
         start_failed + write_failed + "10 of 128 bytes were written: the display now holds part of the file\n"},
        {"the last byte's stop fails", 1, 0, stop_of_byte(1, 127), nullptr, 127,
         stop_failed + write_failed + "127 of 128 bytes were written: the display now holds part of the file\n"},
        {"the read-back fails", 1, 0, first_call_of_byte(1, 128), nullptr, 128,
         start_failed + read_failed + unverified_one},
        {"the read-back of output 1 fails", 1, 1, first_call_of_byte(1, 128), nullptr, 128,
         start_failed + read_failed +
             "the block was written but could not be read back: ddcedid -m 1 -c new.txt checks it\n"},
        {"the read-back differs, nothing changed", 1, 0, 0, "write_protect", 0,
         "Update FAILURE\nno byte changed: the EEPROM is probably write-protected\n"},
        {"the read-back differs, the upper half kept", 1, 0, 0, "write_protect_from", 64, "Update FAILURE\n%D"},
        {"-e: the first byte fails", 2, 0, first_call_of_byte(2, 0), nullptr, 0,
         start_failed + write_failed + "no byte was written: the display holds what it held before\n"},
        {"-e: the extension's first byte fails", 2, 0, first_call_of_byte(2, 128), nullptr, 128,
         start_failed + write_failed +
             "128 of 256 bytes were written: the display now holds part of the file\n"},
        {"-e: byte 200 fails", 2, 0, first_call_of_byte(2, 200), nullptr, 200,
         start_failed + write_failed +
             "200 of 256 bytes were written: the display now holds part of the file\n"},
        {"-e: the extension's read-back fails", 2, 0, first_call_of_byte(2, 256) + 5922, nullptr, 256,
         start_failed + read_failed +
             "the blocks were written but could not be read back: ddcedid -e -c new.txt checks it\n"},
        {"-e: the read-back differs", 2, 0, 0, "write_protect", 0,
         "Update FAILURE\nno byte changed: the EEPROM is probably write-protected\n"},
    };
    for (const UpdateCase &c : cases) {
        const Bytes old = c.blocks == 1 ? sample_edid(0) : sample_edid_with_extension(0);
        Bytes file = c.blocks == 1 ? sample_edid(5) : sample_edid_with_extension(5);
        for (std::size_t i = 8; i < 126; ++i)
            file[i] = file[i] ^ 0x5A; // every byte a write reaches shows
        file = with_checksum(file);
        display = {{"clock", "virtual"}, {"call_log", "calls.txt"}};
        output(0)["eeprom"] = hex_text(sample_edid(3));
        output(c.port)["eeprom"] = hex_text(old);
        if (c.fail_call != 0)
            display["fail_call"] = c.fail_call;
        if (c.protect != nullptr)
            output(c.port)[c.protect] = c.protect == std::string("write_protect") ? nlohmann::json(true)
                                                                                  : nlohmann::json(64);
        write_file("new.txt", hex_text(file));
        std::vector<std::string> args = {"-q"};
        if (c.port != 0)
            args.insert(args.end(), {"-m", std::to_string(c.port)});
        if (c.blocks == 2)
            args.push_back("-e");
        args.insert(args.end(), {"-f", "new.txt"});

        const ProgramResult r = run(args);
        Bytes expected = old;
        std::copy(file.begin(), file.begin() + c.file_bytes, expected.begin());
        std::string out = c.out;
        if (const std::size_t at = out.find("%D"); at != std::string::npos) {
            int same = 0;
            for (std::size_t i = 0; i < file.size(); ++i)
                same += expected[i] == file[i] ? 1 : 0;
            out.replace(at, 2,
                        "the display now holds " + std::to_string(same) + " bytes of the file and " +
                            std::to_string(static_cast<int>(file.size()) - same) + " others\n");
        }
        EXPECT_EQ(r.out, out) << c.what;
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(eeprom(c.port), expected) << c.what;
        if (c.port != 0) {
            EXPECT_EQ(eeprom(0), sample_edid(3)) << c.what << ": the other output";
        }
    }
}

// A patch whose read-back fails after the whole header went in says so, and
// names the decode of the same output that judges the header.
TEST_F(UpdateResult, APatchWhoseReadBackFailsSaysTheHeaderWasWritten)
{
    Bytes broken = sample_edid(0);
    for (int i = 1; i < 7; ++i)
        broken[static_cast<std::size_t>(i)] = 0x5A;
    for (const int port : {0, 1}) {
        output(port)["eeprom"] = hex_text(broken);
        display["fail_call"] = first_call_of_byte(1, 8); // the read-back's first call
        std::vector<std::string> args = {"-q", "-p"};
        if (port != 0)
            args.insert(args.begin(), {"-m", "1"});
        ProgramResult r = run(args);
        const std::string check = port == 0 ? "ddcedid -d" : "ddcedid -m 1 -d";
        EXPECT_EQ(r.out, start_failed + read_failed +
                             "the header was written but could not be read back: " + check + " checks it\n")
            << port;
        EXPECT_EQ(r.status, 1) << port;
        EXPECT_EQ(eeprom(port), sample_edid(0)) << port << ": the header is whole";

        display.erase("fail_call");
        args.back() = "-d";
        r = run(args);
        EXPECT_NE(r.out.find("device block 0: good\n  header ok\n"), std::string::npos) << r.out;
    }
}

// The line after a read-back that failed names a compare that does check
// the display: run as it says, it finds the file there.
TEST_F(UpdateResult, TheCheckNamedAfterAnUnverifiedWriteFindsTheFile)
{
    const Bytes file = with_checksum(sample_edid(6));
    write_file("new.txt", hex_text(file));
    output(1)["eeprom"] = hex_text(sample_edid(0));
    display["fail_call"] = first_call_of_byte(1, 128);
    ProgramResult r = run({"-q", "-m", "1", "-f", "new.txt"});
    const std::string lead = "ddcedid ";
    const std::size_t at = r.out.find(lead);
    const std::size_t end = r.out.find(" checks it\n");
    ASSERT_TRUE(at != std::string::npos && end != std::string::npos) << r.out;
    std::vector<std::string> words = {"-q"};
    for (std::size_t p = at + lead.size(); p < end;) {
        const std::size_t blank = std::min(r.out.find(' ', p), end);
        words.push_back(r.out.substr(p, blank - p));
        p = blank + 1;
    }
    display.erase("fail_call");
    r = run(words);
    EXPECT_EQ(r.out, "Device and file match - no error\n");
    EXPECT_EQ(r.status, 0);
}

} // namespace
