// EDID files that are text: text saved in a wide encoding is never bytes,
// whatever its length or name; a CR alone ends a line; every word is a
// byte; the file is read before the channel opens; a file name is shown
// with its control characters escaped.
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "display_fixture.h"

namespace fs = std::filesystem;

namespace {

// Text in a wide encoding: each character in a unit of `width` bytes, its
// low byte first or last, after the byte order mark when there is one.
struct Encoding {
    const char *name;
    int width;
    bool big_endian;
    bool mark;
    const char *kind; // as the refusal names it
};

const Encoding encodings[] = {
    {"UTF-16LE with mark", 2, false, true, "UTF-16 text"},
    {"UTF-16BE with mark", 2, true, true, "UTF-16 text"},
    {"UTF-16BE", 2, true, false, "UTF-16 text"},
    {"UTF-16LE", 2, false, false, "UTF-16 text"},
    {"UTF-32BE with mark", 4, true, true, "UTF-32 text"},
    {"UTF-32LE", 4, false, false, "UTF-32 text"},
};

std::string unit(unsigned value, const Encoding &e)
{
    std::string bytes;
    for (int i = 0; i < e.width; ++i) {
        const int shift = 8 * (e.big_endian ? e.width - 1 - i : i);
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
    return bytes;
}

// The text encoded, with blanks added before its end until the file is
// whole 128-byte blocks: the length a binary EDID file has.
std::string encoded_in_blocks(std::string text, const Encoding &e)
{
    const std::size_t mark = e.mark ? static_cast<std::size_t>(e.width) : 0;
    while ((mark + text.size() * static_cast<std::size_t>(e.width)) % 128 != 0)
        text.insert(text.size() - 1, " ");
    std::string bytes = e.mark ? unit(0xFEFF, e) : "";
    for (const char c : text)
        bytes += unit(static_cast<unsigned char>(c), e);
    return bytes;
}

class TextFile : public DisplayRun {
protected:
    const Bytes device = sample_edid();

    std::string head() { return usage_text() + device_dump(device); }

    bool exists(const std::string &name) const { return fs::exists(dir + "/" + name); }
};

// The file: the display's own dump saved as UTF-16 (768 bytes, six
// blocks), and the like in every wide encoding, a file of two blocks for -e
// and one named .bin among them: every mode refuses it before the channel
// opens, --force too, and nothing is written, saved or made.
TEST_F(TextFile, TextInAWideEncodingIsNeverBytes)
{
    const Bytes other = sample_edid(3);
    const Bytes both = sample_edid_with_extension(3);
    struct Mode {
        std::vector<std::string> args; // the file's name follows
        bool usage;
        const char *made; // a file the run would make, or nullptr
    };
    const Mode modes[] = {
        {{"-c"}, true, nullptr},
        {{"-f"}, true, nullptr},
        {{"--force", "-f"}, true, nullptr},
        {{"-q", "--force", "-f"}, false, nullptr},
        {{"-e", "-c"}, true, nullptr},
        {{"-q", "-e", "--force", "-f"}, false, nullptr},
        {{"-s", "backup.txt", "--force", "-f"}, true, "backup.txt"},
        {{"-d", "--edit"}, false, "made.txt"},
        {{"--edit"}, false, "made.bin"},
    };
    int n = 0;
    for (const Encoding &e : encodings) {
        for (const bool two_blocks : {false, true}) {
            const std::string text = two_blocks ? hex_text(Bytes(both.begin(), both.begin() + 128)) + "\r\n" +
                                                      hex_text(Bytes(both.begin() + 128, both.end())) + "\r\n"
                                                : hex_text(other) + "\n";
            const std::string body = encoded_in_blocks(text, e);
            ASSERT_EQ(body.size() % 128, 0u) << e.name;
            const std::string name = write_file(n++ % 3 == 2 ? "wide.bin" : "wide.txt", body);
            for (const Mode &m : modes) {
                std::vector<std::string> args = m.args;
                args.push_back(name);
                if (m.made != nullptr && args[args.size() - 2] == "--edit")
                    args.push_back(m.made);
                const std::string what = std::string(e.name) + (two_blocks ? ", two blocks, " : ", ") +
                                         args[0] + " " + args[1];
                const ProgramResult r = run(args);
                EXPECT_EQ(r.out, (m.usage ? usage_text() : "") + "Error reading filename " + name +
                                     " - it is " + e.kind + ": save it as ASCII\n")
                    << what;
                EXPECT_EQ(r.status, 1) << what;
                EXPECT_EQ(eeprom(0), device) << what;
                EXPECT_EQ(call_count(call_log()), 0) << what << ": the channel never opened";
                if (m.made != nullptr) {
                    EXPECT_FALSE(exists(m.made)) << what;
                }
            }
        }
    }
}

// A file that begins with NUL bytes and is otherwise hexadecimal text is no
// binary EDID, whole blocks or not; named .bin it is the bytes it holds.
TEST_F(TextFile, HexadecimalTextAmongNulBytesIsNeverBytes)
{
    const std::string text = hex_text(sample_edid(1));
    const std::string padded = std::string(384 - text.size() + 128, '\0') + text;
    ASSERT_EQ(padded.size(), 512u);
    write_file("padded.txt", padded);
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-c", "padded.txt"}, {"--force", "-f", "padded.txt"}}) {
        const ProgramResult r = run(args);
        EXPECT_EQ(r.out, usage_text() + "Error reading filename padded.txt - it is text with NUL bytes: save "
                                        "it as ASCII\n")
            << args[0];
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(call_count(call_log()), 0);
    }
    write_file("padded.bin", padded);
    const ProgramResult r = run({"-q", "-c", "padded.bin"});
    EXPECT_EQ(r.out, "Device - file mismatch ERROR at index 1\n") << "128 zero bytes, a block";
    EXPECT_EQ(eeprom(0), device);
}

// The suffix .bin (either case) makes a file binary and nothing like it
// does: a block whose header is lost begins with another byte than 00h.
TEST_F(TextFile, OnlyTheSuffixBinMakesAFileBinaryByItsName)
{
    Bytes lost = sample_edid(1);
    lost[0] = 0x7E;
    lost = with_checksum(lost);
    const std::pair<const char *, bool> names[] = {
        {"lost.bin", true}, {"LOST.BIN", true}, {"lost.Bin", true},      {"lost.bix", false},
        {"lost.bi", false}, {"lostbin", false}, {"lost.bin.txt", false}, {"lost.bin~", false},
    };
    for (const auto &[name, binary] : names) {
        write_file(name, binary_text(lost));
        const ProgramResult r = run({"-q", "--force", "-f", name});
        if (binary) {
            EXPECT_EQ(r.out, "Update successful\n") << name;
            EXPECT_EQ(eeprom(0), lost) << name;
        } else {
            EXPECT_EQ(r.out, "Error reading filename " + std::string(name) +
                                 " - the token at index 0 is not a hexadecimal byte\n")
                << name;
            EXPECT_EQ(eeprom(0), device) << name;
        }
        output(0)["eeprom"] = hex_text(device);
    }
}

// Lines that end in a CR alone (old Mac text) read as lines; a CR is never
// dropped so that two words run together.
TEST_F(TextFile, ACarriageReturnAloneEndsALine)
{
    const Bytes other = sample_edid(1);
    std::string lines;
    for (std::size_t i = 0; i < other.size(); ++i)
        lines += hex_text(Bytes{other[i]}).substr(0, 2) + (i % 16 == 15 ? "\r" : " ");
    write_file("mac.txt", lines);
    ProgramResult r = run({"-c", "mac.txt"});
    EXPECT_EQ(r.out, head() + file_dump(other) + "Device - file mismatch ERROR at index 12\n");
    r = run({"-q", "-f", "mac.txt"});
    EXPECT_EQ(r.out, "Update successful\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(eeprom(0), other);

    std::string no_blanks;
    for (std::size_t i = 0; i < other.size(); ++i)
        no_blanks += hex_text(Bytes{other[i]}).substr(0, 2) + "\r";
    write_file("one-a-line.txt", no_blanks);
    r = run({"-q", "-c", "one-a-line.txt"});
    EXPECT_EQ(r.out, "Device and file match - no error\n");
}

// Every word of a text file is a byte, those after the blocks it holds too:
// a note, a stray word or NUL padding is refused, --force or not.
TEST_F(TextFile, WordsAfterTheBlocksMustBeBytesToo)
{
    const std::string text = hex_text(sample_edid(1));
    const std::pair<std::string, long> files[] = {
        {text + "\n# saved from the monitor on the desk\n", 128},
        {text + "\n00 FF xx\n", 130},
        {text + std::string(4, '\0'), 128},
        {text + "\n" + hex_text(sample_extension()) + "\nend\n", 256},
    };
    for (const auto &[body, index] : files) {
        write_file("words.txt", body);
        for (const std::vector<std::string> &args : {std::vector<std::string>{"-c", "words.txt"},
                                                     {"--force", "-f", "words.txt"},
                                                     {"-e", "-c", "words.txt"}}) {
            const ProgramResult r = run(args);
            EXPECT_EQ(r.out, usage_text() + "Error reading filename words.txt - the token at index " +
                                 std::to_string(index) + " is not a hexadecimal byte\n")
                << args[0] << " " << index;
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(eeprom(0), device);
        }
    }
    // Words that are bytes may follow: an extension block without -e.
    write_file("two.txt", text + "\n" + hex_text(sample_extension()) + "\n");
    EXPECT_EQ(run({"-q", "-c", "two.txt"}).out, "Device - file mismatch ERROR at index 12\n");
}

// Opens the FIFO for writing once the run has opened it for reading, giving
// up after ten seconds. Returns the descriptor, or -1.
int open_when_read(const std::string &path)
{
    for (int i = 0; i < 1000; ++i) {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, 0);
            return fd;
        }
        if (errno != ENXIO)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// The file is read before the channel opens: while a FIFO makes the run
// wait for its data, not one serial control call has been made (the call
// log is empty), and the output is what it is with a plain file.
TEST_F(TextFile, TheFileIsReadBeforeTheChannelOpens)
{
    ASSERT_EQ(mkfifo((dir + "/fifo.txt").c_str(), 0600), 0);
    for (const char *mode : {"-c", "-f"}) {
        int out_pipe[2];
        int err_pipe[2];
        ASSERT_EQ(pipe(out_pipe), 0);
        ASSERT_EQ(pipe(err_pipe), 0);
        std::remove((dir + "/calls.txt").c_str());
        const pid_t pid = spawn({mode, "fifo.txt"}, out_pipe[1], err_pipe[1]);
        close(out_pipe[1]);
        close(err_pipe[1]);
        const int fifo = open_when_read(dir + "/fifo.txt");
        ASSERT_GE(fifo, 0) << mode;
        EXPECT_EQ(read_file("calls.txt"), "") << mode << ": calls made while the file was awaited";
        const std::string text = hex_text(device);
        EXPECT_EQ(write(fifo, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fifo);
        std::string out;
        char buffer[4096];
        ssize_t got;
        while ((got = read(out_pipe[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<std::size_t>(got));
        close(out_pipe[0]);
        close(err_pipe[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << mode;
        EXPECT_EQ(WEXITSTATUS(status), 0) << mode;
        EXPECT_EQ(out, head() + file_dump(device) +
                           (mode[1] == 'c' ? "Device and file match - no error\n"
                                           : "Device and file match - no update performed\n"))
            << mode;
        EXPECT_EQ(total_wait_ms(call_log()), default_read_wait_ms) << mode << ": read and closed";
    }
}

// A file name is shown as command-line words are: a line feed, an escape
// sequence or a C1 control in it is written out, never sent.
TEST_F(TextFile, FileNamesInMessagesAreEscaped)
{
    const std::pair<std::string, std::string> names[] = {
        {"two\nlines.txt", "two\\nlines.txt"},
        {"red\x1b[31m.txt", "red\\x1b[31m.txt"},
        {"tab\tcr\r.txt", "tab\\tcr\\r.txt"},
        {"del\x7f"
         "csi\xc2\x9b.txt",
         "del\\x7fcsi\\u009b.txt"},
    };
    const std::string text = hex_text(sample_edid(1));
    Bytes no_header = sample_edid(1);
    no_header[7] = 0x01;
    no_header = with_checksum(no_header);
    Bytes bad_sum = sample_edid(1);
    bad_sum[127] = (bad_sum[127] + 1) & 0xFF;
    for (const auto &[name, shown] : names) {
        const std::string refused = "Error reading filename " + shown + " - ";
        struct Case {
            std::string body; // "" for no file at all
            std::vector<std::string> args;
            std::string out;
        };
        const Case cases[] = {
            {"", {"-q", "-c", name}, "Error opening filename " + shown + "\n"},
            {"zz" + text.substr(2),
             {"-q", "-c", name},
             refused + "the token at index 0 is not a hexadecimal byte\n"},
            {text.substr(0, 30), {"-q", "-f", name}, refused + "only 10 of 128 EDID bytes found\n"},
            {binary_text(sample_edid(1)) + std::string(2, '\0'),
             {"-q", "-c", name},
             refused + "a binary EDID file holds whole blocks of 128 bytes, and this one 130\n"},
            {encoded_in_blocks(text, encodings[0]),
             {"-q", "-c", name},
             refused + "it is UTF-16 text: save it as ASCII\n"},
            {hex_text(no_header),
             {"-q", "-f", name},
             refused + "bytes 0 to 7 are not the EDID header (--force writes it anyway)\n"},
            {hex_text(bad_sum),
             {"-q", "-f", name},
             refused + "checksum error: the bytes add up to 01h, not 00h (--force writes it anyway)\n"},
            // Neither is there yet: -c would read the backup just made.
            {"",
             {"-q", "-s", name, "-c", "./" + name},
             "Error saving to filename " + shown + " - it is the file that -c reads\n"},
            {text,
             {"-q", "-s", name},
             "Error saving to filename " + shown + " - it exists already, and -s never replaces a file\n"},
            {text,
             {"--edit", "in.txt", name},
             "Error saving to filename " + shown + " - it exists already, and --edit never replaces a file\n"},
        };
        for (const Case &c : cases) {
            std::remove((dir + "/" + name).c_str());
            if (!c.body.empty())
                write_file(name, c.body);
            write_file("in.txt", text);
            const ProgramResult r = run(c.args);
            EXPECT_EQ(r.out, c.out) << shown;
            EXPECT_EQ(r.status, 1) << shown;
            EXPECT_EQ(eeprom(0), device) << shown;
        }
        // What --edit says of the file it made.
        std::remove((dir + "/" + name).c_str());
        Bytes both = sample_edid_with_extension(1);
        write_file("both.bin", binary_text(both));
        const ProgramResult r = run({"--edit", "both.bin", name, "--set", "extensions=0"});
        EXPECT_EQ(r.out.substr(r.out.find("the extension")), "the extension block was dropped: " + shown +
                                                                 " holds the base block alone\n" + shown +
                                                                 " block 0: good\n");
        EXPECT_EQ(r.status, 0) << shown;
    }
}

} // namespace
