// Reading and showing a display's EDID: the run without a mode, opening the
// channel, and every way that can fail.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "display_fixture.h"

namespace {

const char *const no_file = "no input file specified - no update check performed\n";
const std::string read_failed = read_failed_message;
const char *const open_failed = "Failure to open DDC channel\n";

using ReadShow = DisplayRun;

TEST_F(ReadShow, NoArgumentsShowsUsageTheBlockAndNoFileMessage)
{
    const std::string before = written_display_text();
    const ProgramResult r = run({});
    EXPECT_EQ(r.out, usage_text() + device_dump(sample_edid()) + no_file);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> log = call_log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "call AX=4F15 BX=0010 CX=0000 DX=0000 -> AX=004F BX=000F CX=0000 DX=0000");
    EXPECT_EQ(log.back(), "call AX=4F15 BX=0012 CX=0000 DX=0001 -> AX=004F BX=0012 CX=0000 DX=0001");
    EXPECT_EQ(total_wait_ms(log), default_read_wait_ms);
    // Byte 127 of the block ends at call 335 + 44 * 127 = 5923 and the stop takes four more, to
    // 5927. Three further calls end the run.
    EXPECT_EQ(call_count(log), 5930);
    EXPECT_EQ(display_text(), before) << "a read leaves the display file alone";
}

TEST_F(ReadShow, QuietLeavesOnlyTheResultMessage)
{
    // The missing-file message counts as a result and survives -q, whereas a patch that succeeds
    // has nothing to say.
    EXPECT_EQ(run({"-q"}).out, no_file);
    const ProgramResult r = run({"-q", "-p"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
}

// Whether the help has a line of its own for each option the program takes.
void expect_help(const std::string &out, const std::string &name)
{
    // Searching backwards from position 0 can match at the very start only, so this tests what the
    // text begins with.
    EXPECT_EQ(out.rfind("usage: ddcedid-sim ", 0), 0u) << name;
    const char *const options[] = {"-f FILE ", "-c FILE ",    "-p ",       "-m N ", "--bus N ",
                                   "-q ",      "-s FILE ",    "-e ",       "-l ",   "--force ",
                                   "--fast ",  "--help, -? ", "--version "};
    // The newline and two blanks tie the option to the start of its own help line; a mention in
    // the synopsis or inside another description does not count.
    for (const char *option : options)
        EXPECT_NE(out.find("\n  " + std::string(option)), std::string::npos) << name << ": " << option;
    EXPECT_EQ(out.find(usage_text()), std::string::npos) << name;
}

// --help, -? and --version answer without loading the display, let alone
// touching its bus: a description that does not even parse is never read.
TEST_F(ReadShow, HelpAndVersionTouchNoDisplay)
{
    // Help has to win from any place on the line: after -q, before an -f whose file this test does
    // not create, together with --version, and even after the option -x.
    const std::vector<std::string> help_lines[] = {
        {"--help"}, {"-?"}, {"-q", "--help", "-f", "x.txt"}, {"--help", "--version"}, {"-x", "-?"},
    };
    const std::vector<std::string> version_line = {"--version"};
    write_file("nothing.json", "not a display");
    for (const std::vector<std::string> &args : help_lines) {
        // The run is put together by hand here, because the environment must name the unparsable
        // file in place of the fixture's display.
        ProgramRun program{DDCEDID_SIM_PATH, args, {{"DDCEDID_DISPLAY", dir + "/nothing.json"}}, dir};
        const ProgramResult r = run_program(program);
        expect_help(r.out, args[0]);
        EXPECT_EQ(r.err, "") << args[0];
        EXPECT_EQ(r.status, 0) << args[0];
    }
    ProgramRun program{DDCEDID_SIM_PATH, version_line, {{"DDCEDID_DISPLAY", dir + "/nothing.json"}}, dir};
    const ProgramResult r = run_program(program);
    EXPECT_EQ(r.out, std::string("ddcedid-sim ") + DDCEDID_VERSION + "\n");
    EXPECT_EQ(r.status, 0);
}

// The whole help, as the option table and its --set fields make it: every
// line and its place.
TEST_F(ReadShow, HelpIsEveryOptionsLineInTheTablesOrder)
{
    const ProgramResult r = run({"--help"});
    // The text is compared whole, so a change in wording, order or line breaks in the program's
    // help has to be made here too.
    EXPECT_EQ(
        r.out,
        "usage: ddcedid-sim [-q] [-d] [-m N] [-s FILE] [-e] [--fast] [-f FILE | -c FILE | -p]\n"
        "       ddcedid-sim [-d] --edit IN OUT [--set FIELD=VALUE]...\n"
        "       ddcedid-sim -l | --help | --version\n"
        "Reads the EDID block of a display's EEPROM, checks it and writes it.\n"
        "Only one of -f, -c and -p may be given.\n"
        "  -f FILE     write FILE to the display when they differ, then read it back\n"
        "  -c FILE     compare the display's EDID with FILE only\n"
        "  -p          write the EDID header 00 FF FF FF FF FF FF 00 to bytes 0 to 7\n"
        "  -m N        use output N (0, the default, is the first; -l lists them)\n"
        "  --bus N     use the display bus /dev/i2c-N in place of -m (Linux only)\n"
        "  -q          print only result and failure lines\n"
        "  -s FILE     first save every block the display announces to the new file FILE (.bin: as bytes)\n"
        "  -e          take every extension block byte 126 announces too\n"
        "  -l          list the outputs and the EDID each holds, touching no display\n"
        "  -d          judge and decode each block shown; -c and -f list every byte that differs\n"
        "  --edit IN OUT  make the new EDID file OUT from IN with checksums recomputed, touching no display\n"
        "  --set FIELD=VALUE  with --edit, change header, serial, serial-text, name, vendor, product, week, "
        "year or extensions\n"
        "  --force     write a file whose header or checksum is wrong\n"
        "  --fast      skip the waits that only pace the lines, where the adapter allows\n"
        "  --help, -?  print this help\n"
        "  --version   print the version\n"
        "  --edit new OUT  make OUT, a new EDID 1.4 block for one mode: give --set timing or modeline\n"
        "  --set timing=WxH@HZ  with --edit, the preferred timing by VESA CVT (WxH@HZrb, WxH@HZrb2: "
        "reduced blanking)\n"
        "  --set \"modeline=CLOCK HDISP HSS HSE HTOTAL VDISP VSS VSE VTOTAL +hsync|-hsync +vsync|-vsync "
        "[interlace]\"\n"
        "              with --edit, an X11 modeline as the preferred timing\n"
        "  --set size=WxH  with --edit, the screen size in cm (and the preferred timing's in mm)\n"
        "  --override FILE  on Linux, give FILE to the kernel as the EDID of output -m through debugfs, "
        "touching no EEPROM; --override reset takes it back\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(ReadShow, MonitorOneUsesPortOneForEveryCallAfterTheQuery)
{
    // Giving output 1 a block of its own makes the dump tell which output was read.
    output(1)["eeprom"] = hex_text(sample_edid(1));
    const ProgramResult r = run({"-m", "1"});
    EXPECT_EQ(r.out, usage_text() + device_dump(sample_edid(1)) + no_file);
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> log = call_log();
    // The query goes out with CX=0000 even for -m 1. Its answer has DX=0001 now that there is a
    // second output.
    EXPECT_EQ(log.front(), "call AX=4F15 BX=0010 CX=0000 DX=0000 -> AX=004F BX=000F CX=0000 DX=0001");
    for (size_t i = 1; i < log.size(); ++i) {
        // The log also holds lines for waits, which name no port and are passed over.
        if (log[i].rfind("call ", 0) == 0) {
            ASSERT_NE(log[i].find("CX=0001 DX="), std::string::npos) << log[i];
        }
    }
}

// One way of opening the channel, with the answer expected. A null capabilities or extra leaves
// the display description without those fields.
struct OpenCase {
    const char *name;
    nlohmann::json capabilities;
    nlohmann::json extra; // other top-level fields
    std::vector<std::string> args;
    std::string out; // after the usage text; empty means a successful read
    int status;
};

TEST_F(ReadShow, OpeningChecksTheCapabilityReportAndEachStep)
{
    const std::string not_available = " monitor number requested is not available\n";
    const std::string bad_bits = " incorrect read/write capabilities reported\n";
    // DX is the highest output number that may be asked for: with -m 1, a DX of 1 passes and 0 is
    // refused. Of the BL values, 0Fh and FFh pass while 07h, which lacks bit 3, does not. A DX
    // left as passed in is still 0 and so refuses output 1. With DX 5, output 4 passes that check,
    // but the description holds outputs 0 and 1 only, so beginning control fails.
    const OpenCase cases[] = {
        {"monitor -1", {}, {}, {"-m", "-1"}, not_available + open_failed, 1},
        {"DX equal to the monitor", {{"dx", 1}}, {}, {"-m", "1"}, "", 0},
        {"DX one below the monitor", {{"dx", 0}}, {}, {"-m", "1"}, not_available + open_failed, 1},
        {"BL 0Fh", {{"bl", 0x0F}}, {}, {}, "", 0},
        {"BL FFh", {{"bl", 0xFF}}, {}, {}, "", 0},
        {"BL 07h", {{"bl", 0x07}}, {}, {}, bad_bits + open_failed, 1},
        {"query fails",
         {{"fail", true}},
         {},
         {},
         std::string("fatal error on request for capabilities\n") + open_failed,
         1},
        {"DX left as passed in", {{"keep_dx", true}}, {}, {"-m", "1"}, not_available + open_failed, 1},
        {"begin control fails",
         {},
         {{"begin_control_fails", true}},
         {},
         std::string("failure attempting to begin DDC control\n") + open_failed,
         1},
        {"no such output",
         {{"dx", 5}},
         {},
         {"-m", "4"},
         std::string("failure attempting to begin DDC control\n") + open_failed,
         1},
        {"raising SCL fails",
         {},
         {{"fail_call", 3}},
         {},
         std::string("failure attempting to set SCL hi on open\n") + open_failed,
         1},
        {"raising SDA fails",
         {},
         {{"fail_call", 4}},
         {},
         std::string("failure attempting to set SDA hi on open\n") + open_failed,
         1},
    };
    for (const OpenCase &c : cases) {
        // The description is built anew for each case, otherwise a capability or a failing call
        // would carry over into the next one.
        display = {{"clock", "virtual"}, {"call_log", "calls.txt"}};
        output(0)["eeprom"] = hex_text(sample_edid());
        output(1)["eeprom"] = hex_text(sample_edid(1));
        if (!c.capabilities.is_null())
            display["capabilities"] = c.capabilities;
        // The extra fields are merged at the top level, beside the clock and the outputs, and
        // replace a field of the same name.
        if (!c.extra.is_null())
            display.update(c.extra);
        const ProgramResult r = run(c.args);
        // Only the arguments -m 1 lead to the second output's block; the other successful cases
        // read output 0.
        const bool second = c.args.size() == 2 && c.args[1] == "1";
        const std::string expected = c.status == 0 ? device_dump(sample_edid(second ? 1 : 0)) + no_file : c.out;
        EXPECT_EQ(r.out, usage_text() + expected) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
    }
}

// A serial control call to be made to fail, counted from 1 at the start of the run, and the text
// expected ahead of the common summary. An empty message means that the summary stands alone.
struct ReadFailure {
    const char *name;
    int fail_call;
    std::string message; // printed before the summary
};

// Call positions of a default run: the open makes calls 1 to 5 (the last
// samples SDA), the priming transaction 6 to 172 (its stop is 169 to 172),
// the block transaction from 173.
TEST_F(ReadShow, AFailingReadPrintsTheStepThenTheSummary)
{
    // The priming start takes calls 6 to 9, so A0h begins at 10. Its eight bits take four calls
    // each, 10 to 41, and the acknowledge is sampled on the third call after them, 44.
    const ReadFailure cases[] = {
        {"start: SDA hi", 6, "failure attempting to set SDA hi on start bit\n"},
        {"start: SCL hi", 7, "failure attempting to set SCL hi on start bit\n"},
        {"start: SDA lo", 8, "failure attempting to set SDA lo on start bit\n"},
        {"start: SCL lo", 9, "failure attempting to set SCL lo on start bit\n"},
        {"a bit of A0h", 10, ""},
        {"the acknowledge of A0h", 10 + 32 + 2, "SDA read error\n"},
        {"stop: SDA lo", 169, "failure attempting to set SDA lo on stop bit\n"},
        {"stop: SCL lo", 170, "failure attempting to set SCL lo on stop bit\n"},
        {"stop: SCL hi", 171, "failure attempting to set SCL hi on stop bit\n"},
        {"stop: SDA hi", 172, "failure attempting to set SDA hi on stop bit\n"},
    };
    for (const ReadFailure &c : cases) {
        display["fail_call"] = c.fail_call;
        const ProgramResult r = run({});
        EXPECT_EQ(r.out, usage_text() + c.message + read_failed) << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
        const std::vector<std::string> log = call_log();
        // The count equals the number of the failing call, so neither a stop nor the closing calls
        // follow it.
        EXPECT_EQ(call_count(log), c.fail_call) << c.name << ": the run ends at the failure";
    }
}

// Byte k of the block transaction takes calls 292 + 44k to 335 + 44k: five a
// bit (the sample is the third), then four for the master's acknowledge.
TEST_F(ReadShow, AFailedCallInsideAReadByteEndsTheReadWithNoDump)
{
    // The priming stop begins at 169 and a read byte takes 44 calls, so the priming byte starts at
    // 125: its first sample is call 127 and its not-acknowledge begins at 165. In the block, byte
    // 5's acknowledge begins at 292 + 220 + 40 = 552, and the last case fails call 5923, the final
    // one of byte 127.
    const ReadFailure cases[] = {
        {"priming byte: a sample", 127, "SDA read error\n"},
        {"priming byte: the not-acknowledge", 165, ""},
        {"byte 0: the first sample", 294, "SDA read error\n"},
        {"byte 0: lowering SCL after a sample", 295, "SDA read error\n"},
        {"byte 5: the acknowledge", 292 + 44 * 5 + 40, ""},
        {"byte 127: the not-acknowledge", 292 + 44 * 127 + 43, ""},
    };
    for (const ReadFailure &c : cases) {
        display["fail_call"] = c.fail_call;
        const ProgramResult r = run({});
        EXPECT_EQ(r.out, usage_text() + c.message + read_failed) << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(call_count(call_log()), c.fail_call) << c.name << ": the read ends there";
        // A read that breaks off must leave the stored block as it was.
        EXPECT_EQ(eeprom(0), sample_edid()) << c.name;
    }
}

TEST_F(ReadShow, AnAbsentEepromFailsTheRead)
{
    // No call fails here; there is just no part to acknowledge. Hence the summary appears without
    // a line naming a step.
    output(0)["absent"] = true;
    const ProgramResult r = run({});
    EXPECT_EQ(r.out, usage_text() + read_failed);
    EXPECT_EQ(r.status, 1);
}

// A line held low would answer every read with zero bits, each looking like
// an acknowledge: the open samples SDA once and reads nothing from such a bus.
TEST_F(ReadShow, SdaHeldLowIsAStuckBus)
{
    output(0)["sda_stuck_low"] = true;
    ProgramResult r = run({"-s", "backup.txt"});
    EXPECT_EQ(r.out, usage_text() + "DDC bus stuck: SDA held low\n" + open_failed);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(call_count(call_log()), 5) << "nothing after the sample";
    // The -s file must not exist after a failed open, or a block that was never read could pass
    // for a backup.
    EXPECT_FALSE(std::ifstream(dir + "/backup.txt").good()) << "no backup of zeros";

    // The line is freed and the sampling call itself made to fail, so that a failed sample is told
    // apart from one that reads low. Both happen at call 5, but the messages differ.
    output(0).erase("sda_stuck_low");
    display["fail_call"] = 5;
    r = run({"-q"});
    EXPECT_EQ(r.out, "failure attempting to read SDA on open\n" + std::string(open_failed));
    EXPECT_EQ(r.status, 1);
}

TEST_F(ReadShow, AnOptionWithoutItsValueEndsTheRunBeforeAnyCall)
{
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-f"}, "option -f needs a value\n"},
        {{"-c"}, "option -c needs a value\n"},
        {{"-m"}, "option -m needs a value\n"},
        {{"-q", "-m", "1", "-c"}, "option -c needs a value\n"},
    };
    for (const auto &[args, message] : cases) {
        // A log left by an earlier run would be counted as well, so it is removed to let the zero
        // below speak for this run alone.
        std::remove((dir + "/calls.txt").c_str());
        const ProgramResult r = run(args);
        // In the last case -q comes before the faulty option and already holds, so the message
        // stands without the usage text.
        const bool quiet = args[0] == "-q";
        EXPECT_EQ(r.out, (quiet ? "" : usage_text()) + message);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(call_count(call_log()), 0);
    }
}

TEST_F(ReadShow, ABadDisplayFileStopsTheProgramBeforeAnyCall)
{
    write_file("broken.json", "{ not json");
    ProgramRun program{DDCEDID_SIM_PATH, {}, {{"DDCEDID_DISPLAY", dir + "/broken.json"}}, dir};
    const ProgramResult r = run_program(program);
    // The complaint goes to the error stream, and not even the usage text is printed.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("broken.json"), std::string::npos) << r.err;
    // One newline means a single line of error text, which has to name the file.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

} // namespace
