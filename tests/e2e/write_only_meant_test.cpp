// Runs that must write nothing, or nothing but what the file held, and must
// never end with status 0 after a failure.
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "display_fixture.h"

namespace {

const std::string read_failed = read_failed_message;
const char *const patch_failed = "failure while performing patch edid command\n";

class WriteOnlyMeant : public DisplayRun {
protected:
    // The tests count on output 0 starting out with these same bytes:
    // DevZeroIsRefusedAsAnUpdateFile compares against them without setting the EEPROM first.
    const Bytes device = sample_edid();

    std::string head() { return usage_text() + device_dump(device); }

    // Runs with no call log left from an earlier run.
    ProgramResult fresh_run(const std::vector<std::string> &args)
    {
        std::remove((dir + "/calls.txt").c_str());
        return run(args);
    }
};

// Output 1 and the file hold the same bytes, output 0 others. A bad number taken as 0 would change
// output 0; one taken as 1 would find nothing to change there, and the count of calls is what
// would show it.
TEST_F(WriteOnlyMeant, AMonitorNumberMustBePlainlyDecimal)
{
    const Bytes other = sample_edid(1);
    output(1)["eeprom"] = hex_text(other);
    const std::string file = write_file("other.txt", hex_text(other));
    const std::vector<std::string> refused[] = {
        {"-m", "0x1", "-f", file}, {"-m", "abc", "-f", file}, {"-m", "", "-f", file},
        {"-m", " 1", "-f", file},  {"-m", "1 ", "-f", file},  {"-m", "1a", "-f", file},
        {"-m", "+", "-f", file},   {"-m", "-", "-p"},
    };
    for (const std::vector<std::string> &args : refused) {
        const ProgramResult r = fresh_run(args);
        // A value that is empty or has a blank at either end is quoted.
        const std::string &v = args[1];
        // empty() has to be tested first, because front() and back() of an empty string are
        // undefined. The value "1 " is expected as '1 ', while 1a stands without quotes.
        const bool quoted = v.empty() || v.front() == ' ' || v.back() == ' ';
        EXPECT_EQ(r.out, usage_text() + "option -m needs a decimal number: " + (quoted ? "'" + v + "'" : v) + "\n")
            << '"' << args[1] << '"';
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(call_count(call_log()), 0) << "no serial control call";
        EXPECT_EQ(eeprom(0), device);
        EXPECT_EQ(eeprom(1), other);
    }
    ProgramResult r = fresh_run({"-q", "-m", "zz", "-m"});
    EXPECT_EQ(r.out, "option -m needs a value\n") << "a missing value is named first";
    // A sign is accepted with a digit after it, unlike the bare + above. The file matches output 1
    // and not output 0, so the line also proves which output was read.
    r = fresh_run({"-q", "-m", "+1", "-c", file});
    EXPECT_EQ(r.out, "Device and file match - no error\n") << "+1 is output 1";
    // Eleven digits are plain decimal but more than a 32-bit int holds (2147483647). The number
    // must end as an output that is not there, neither as the syntax error nor wrapped round to
    // another value.
    r = fresh_run({"-q", "-m", "99999999999", "-c", file});
    EXPECT_EQ(r.out, " monitor number requested is not available\nFailure to open DDC channel\n");
}

struct FileRefusal {
    const char *name;
    std::string body;
    std::string message; // after "Error reading filename F - "
    bool forced_writes;  // --force writes it
};

// An update file that is not a clean EDID block is refused before anything is
// written; --force lets only a wrong header or checksum through.
TEST_F(WriteOnlyMeant, AnUpdateFileMustBeACleanEdidBlock)
{
    const Bytes good = sample_edid(2);
    const std::string text = hex_text(good);
    Bytes no_header = good;
    // Byte 7 of an EDID header is 00h. The checksum is made good again so that the header is the
    // one thing wrong.
    no_header[7] = 0x01;
    no_header = with_checksum(no_header);
    Bytes bad_sum = good;
    // Flipping bit 4 moves the sum by 10h. The F0h expected below rests on the bit having been
    // set: 00h - 10h = F0h modulo 256. A sample whose last byte has the bit clear would give 10h.
    bad_sum[127] ^= 0x10;
    std::string utf16;
    std::string utf16_big_endian;
    // No byte order mark is put in front, so the encoding has to show in the zero bytes
    // themselves.
    for (char c : text + "\r\n") {
        utf16 += std::string{c, '\0'};
        utf16_big_endian += std::string{'\0', c};
    }
    // The header's first byte becomes "0", a good one-digit word, and the second "255", which has
    // three digits; hence the expected index 1.
    std::string decimal;
    for (int byte : good)
        decimal += std::to_string(byte) + " ";
    const std::string binary = binary_text(good);
    // In the hex text a byte takes two digits and a blank, so byte i begins at character 3 * i: a
    // change at character 9 hits token 3, one at 30 token 10, one at 381 token 127.
    const FileRefusal cases[] = {
        {"zz", "zz" + text.substr(2), "the token at index 0 is not a hexadecimal byte", false},
        {"-1", text.substr(0, 9) + "-1" + text.substr(11), "the token at index 3 is not a hexadecimal byte",
         false},
        {"0x", text.substr(0, 30) + "0x" + text.substr(32), "the token at index 10 is not a hexadecimal byte",
         false},
        {"+5", text.substr(0, 381) + "+5", "the token at index 127 is not a hexadecimal byte", false},
        // A word is one or two digits: a longer one would shift every byte after it.
        {"three digits", text.substr(0, 3 * 4) + "000 0FF " + text.substr(3 * 6),
         "the token at index 4 is not a hexadecimal byte", false},
        {"A15", text.substr(0, 3 * 20) + "A15 " + text.substr(3 * 21),
         "the token at index 20 is not a hexadecimal byte", false},
        {"0x12", text.substr(0, 3 * 9) + "0x12 " + text.substr(3 * 10),
         "the token at index 9 is not a hexadecimal byte", false},
        {"FF,", text.substr(0, 3 * 1) + "FF, " + text.substr(3 * 2),
         "the token at index 1 is not a hexadecimal byte", false},
        {"decimal", decimal, "the token at index 1 is not a hexadecimal byte", false},
        {"digits in a row",
         [&] {
             // std::erase works in place and returns a count, so the text needs a named copy.
             std::string t = text;
             std::erase(t, ' ');
             return t;
         }(),
         "the token at index 0 is not a hexadecimal byte", false},
        // A first byte 00h makes a binary file: these are 128 zero bytes.
        {"NUL bytes", std::string(256, '\0'),
         "bytes 0 to 7 are not the EDID header (--force writes it anyway)", true},
        {"binary not EDID",
         std::string("\x7f"
                     "ELF\x02\x01\x01",
                     7) +
             std::string(249, '\0'),
         "the token at index 0 is not a hexadecimal byte", false},
        // Text in UTF-16 is never bytes, even with a first byte 00h.
        {"UTF-16", utf16, "it is UTF-16 text: save it as ASCII", false},
        {"UTF-16 big-endian", utf16_big_endian, "it is UTF-16 text: save it as ASCII", false},
        {"200 bytes", binary + binary.substr(0, 72),
         "a binary EDID file holds whole blocks of 128 bytes, and this one 200", false},
        {"no header", hex_text(no_header), "bytes 0 to 7 are not the EDID header (--force writes it anyway)",
         true},
        {"checksum", hex_text(bad_sum),
         "checksum error: the bytes add up to F0h, not 00h (--force writes it anyway)", true},
    };
    for (const FileRefusal &c : cases) {
        const std::string name = write_file("refused.txt", c.body);
        ProgramResult r = run({"-f", name});
        EXPECT_EQ(r.out, usage_text() + "Error reading filename refused.txt - " + c.message + "\n") << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(eeprom(0), device) << c.name;
        EXPECT_EQ(call_count(call_log()), 0) << c.name << ": the file is refused before the channel opens";

        r = run({"-q", "--force", "-f", name});
        if (c.forced_writes) {
            EXPECT_EQ(r.out, "Update successful\n") << c.name;
            EXPECT_EQ(r.status, 0) << c.name;
        } else {
            EXPECT_EQ(r.status, 1) << c.name << ": --force writes no token that is not a byte";
            EXPECT_EQ(eeprom(0), device) << c.name;
        }
        // A forced write leaves the faulty block in the EEPROM; without this the next case would
        // not start from device.
        output(0)["eeprom"] = hex_text(device);
    }
}

TEST_F(WriteOnlyMeant, DevZeroIsRefusedAsAnUpdateFile)
{
    // The device has no end, so reading must stop at a limit: 32768 bytes are 256 blocks of 128.
    const ProgramResult r = run({"-q", "-f", "/dev/zero"});
    EXPECT_EQ(r.out, "Error reading filename /dev/zero - a binary EDID file holds whole blocks of "
                     "128 bytes, and this one more than 32768\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(eeprom(0), device);
}

// Bytes are whole words: white space before the first one shifts nothing.
TEST_F(WriteOnlyMeant, ALeadingBlankShiftsNoByte)
{
    const std::string name = write_file("blank.txt", " \n\t" + hex_text(device));
    EXPECT_EQ(run({"-q", "-c", name}).out, "Device and file match - no error\n");
    EXPECT_EQ(run({"-q", "-f", name}).out, "Device and file match - no update performed\n");
}

// A default patch run makes 5,927 calls before its first write, 119 a byte;
// the read-back begins at call 5928 + 8 * 119, and its block transaction's
// byte k 286 + 44k calls later.
constexpr int patch_read_back = 5928 + 8 * 119;

TEST_F(WriteOnlyMeant, APatchIsReadBack)
{
    output(0)["write_protect"] = true;
    Bytes broken = device;
    // Byte 2 of a good header is FFh. It is the one byte that differs from device, so a complete
    // patch gives back device, checksum included.
    broken[2] = 0x00;
    output(0)["eeprom"] = hex_text(broken);
    ProgramResult r = run({"-q", "-p"});
    EXPECT_EQ(r.out, patch_failed) << "a protected EEPROM acknowledged and kept its bytes";
    EXPECT_EQ(r.status, 1);

    output(0)["write_protect"] = false;
    // With patch_read_back = 6880 these are calls 6880, 7168 and 12797: the start of the
    // read-back, a sample in its first data byte, and the end of its last one. The third prints no
    // bus message, yet the run must still fail.
    const std::pair<int, std::string> faults[] = {
        {patch_read_back, "failure attempting to set SDA hi on start bit\n"},
        {patch_read_back + 286 + 2, "SDA read error\n"}, // the first sample of byte 0
        {patch_read_back + 286 + 44 * 127 + 43, ""},     // the last call of the not-acknowledge
    };
    for (const auto &[call, message] : faults) {
        // The run before has repaired the header, so the damage is put back; otherwise the check
        // of the EEPROM below would hold without any write.
        output(0)["eeprom"] = hex_text(broken);
        display["fail_call"] = call;
        r = run({"-q", "-p"});
        EXPECT_EQ(r.out, message + read_failed +
                             "the header was written but could not be read back: ddcedid -d checks it\n")
            << call;
        EXPECT_EQ(r.status, 1) << call;
        EXPECT_EQ(eeprom(0), device) << "the header went in before the read-back";
    }
}

// Waits for the run and returns its wait status; standard error is read
// from err_read into *err.
int finish_run(pid_t pid, int err_read, std::string *err)
{
    char buffer[512];
    ssize_t n;
    // Reading to the end comes before waitpid, since a child blocked on a full pipe would not
    // exit. The end comes once all write ends are closed, so the caller must close its own copy
    // first.
    while ((n = read(err_read, buffer, sizeof buffer)) > 0)
        err->append(buffer, static_cast<size_t>(n));
    close(err_read);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST_F(WriteOnlyMeant, OutputThatCannotBeWrittenIsAFailure)
{
    Bytes file = device;
    file[20] ^= 0x01;
    const std::string name = write_file("new.txt", hex_text(with_checksum(file)));
    int reader_gone[2];
    ASSERT_EQ(pipe(reader_gone), 0);
    // With no reader left, a write raises SIGPIPE, which ends a process by default, or fails with
    // EPIPE where the signal is ignored.
    close(reader_gone[0]);
    // /dev/full opens normally and fails writes with ENOSPC, so the error appears no earlier than
    // the output is written out.
    const int full = open("/dev/full", O_WRONLY);
    const std::pair<const char *, int> outputs[] = {
        {"/dev/full", full}, {"a closed descriptor", -1}, {"a pipe nobody reads", reader_gone[1]}};
    for (const auto &[what, fd] : outputs) {
        output(0)["eeprom"] = hex_text(device);
        int err_pipe[2];
        ASSERT_EQ(pipe(err_pipe), 0);
        const pid_t pid = spawn({"-f", name}, fd, err_pipe[1], err_pipe[0]);
        close(err_pipe[1]);
        std::string err;
        const int status = finish_run(pid, err_pipe[0], &err);
        // A run ended by a signal has no exit status, so the test stops here before WEXITSTATUS is
        // taken from it.
        ASSERT_TRUE(WIFEXITED(status)) << what << ": ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1) << what;
        EXPECT_EQ(err.rfind("standard output could not be written: ", 0), 0u) << what << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << what << ": " << err;
        EXPECT_EQ(eeprom(0), with_checksum(file)) << what << ": the bus work was done";
    }
    close(full);
    close(reader_gone[1]);
}

} // namespace
