#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "command_line.h"

namespace {

struct ParseCase {
    std::vector<std::string> args;
    bool quiet, patch, update, compare;
    std::int32_t monitor;
    const char *file_name;
    int status = command_line_ok;
};

struct Parsed {
    int status;
    RunOptions options;
    const char *missing;
};

// The arguments as a command line, to name a failing case.
std::string joined(const std::vector<std::string> &args)
{
    std::string line;
    for (const std::string &a : args)
        line += a + " ";
    return line;
}

Parsed parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "ddcedid");
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    Parsed parsed{0, RunOptions{}, nullptr};
    parsed.status = parse_command_line(static_cast<int>(argv.size()), argv.data(),
                                       &parsed.options, &parsed.missing);
    // The file name and the problem point into args, which die here: keep copies.
    static std::string file_name;
    static std::string problem;
    static std::string save_name;
    file_name = parsed.options.file_name;
    parsed.options.file_name = file_name.c_str();
    if (parsed.options.save_name != nullptr) {
        save_name = parsed.options.save_name;
        parsed.options.save_name = save_name.c_str();
    }
    if (parsed.missing != nullptr) {
        problem = parsed.missing;
        parsed.missing = problem.c_str();
    }
    return parsed;
}

TEST(CommandLine, ParsesOptionsAsTheLoopSeesThem)
{
    const ParseCase cases[] = {
        {{}, false, false, false, false, 0, ""},
        {{"-q"}, true, false, false, false, 0, ""},
        {{"-q", "-p"}, true, true, false, false, 0, ""},
        {{"-m", "1"}, false, false, false, false, 1, ""},
        {{"-m", "-1"}, false, false, false, false, -1, ""},
        {{"-x", "-Q", "-f=a", "--q"}, false, false, false, false, 0, ""},
        {{"-c", "a.txt", "-f", "b.txt"}, false, false, true, true, 0, "b.txt"},
        {{"-f", "a.txt", "-c", "b.txt"}, false, false, true, true, 0, "b.txt"},
        {{"-p", "-c", "a.txt"}, false, true, false, true, 0, "a.txt"},
        // -m takes "-f" as its number (refused) and the -f test then sees the same argument.
        {{"-m", "-f", "e.txt"}, false, false, true, false, 0, "e.txt", command_line_bad_number},
        // -f takes "-c" as its file, and the -c test then sees that argument too.
        {{"-f", "-c", "x.txt"}, false, false, true, true, 0, "x.txt"},
        {{"-m", "2", "-q"}, true, false, false, false, 2, ""},
        {{"-f", "a-file-name-well-beyond-thirty-one-characters.txt"}, false, false, true, false, 0,
         "a-file-name-well-beyond-thirty-one-characters.txt"},
    };
    for (const ParseCase &c : cases) {
        const Parsed p = parse(c.args);
        const std::string name = joined(c.args);
        EXPECT_EQ(p.status, c.status) << name;
        EXPECT_EQ(p.options.quiet, c.quiet) << name;
        EXPECT_EQ(p.options.patch, c.patch) << name;
        EXPECT_EQ(p.options.update, c.update) << name;
        EXPECT_EQ(p.options.compare, c.compare) << name;
        EXPECT_EQ(p.options.monitor, c.monitor) << name;
        EXPECT_STREQ(p.options.file_name, c.file_name) << name;
    }
}

TEST(CommandLine, TheLongFlagsAreExactMatches)
{
    Parsed p = parse({"--force", "--help", "--version", "-q"});
    EXPECT_TRUE(p.options.force && p.options.help && p.options.version && p.options.quiet);
    p = parse({"--FORCE", "-force", "--force=1", "--hel", "-h", "--versions"});
    EXPECT_FALSE(p.options.force || p.options.help || p.options.version);
    p = parse({"-m", "--force"}); // a value, not a flag
    EXPECT_FALSE(p.options.force);
    EXPECT_EQ(p.status, command_line_bad_number);
}

// -l and --fast are whole-word flags like -q and -p, so a word another option
// takes as its value is never one of them.
TEST(CommandLine, ListAndFastAreWholeWordsOfTheirOwn)
{
    const struct {
        std::vector<std::string> args;
        CommandLineStatus status;
        bool list, fast;
    } cases[] = {
        {{"-l"}, command_line_ok, true, false},
        {{"--fast"}, command_line_ok, false, true},
        {{"-l", "--fast", "-m", "3"}, command_line_ok, true, true},
        {{"-L", "-list", "--fast=1", "-fast", "--Fast", "--l"}, command_line_ok, false, false},
        {{"-m", "-l"}, command_line_bad_number, false, false},
        {{"-m", "--fast"}, command_line_bad_number, false, false},
        {{"-f", "-l"}, command_line_ok, false, false},
        {{"-c", "--fast"}, command_line_ok, false, false},
    };
    for (const auto &c : cases) {
        const Parsed p = parse(c.args);
        const std::string name = joined(c.args);
        EXPECT_EQ(p.status, c.status) << name;
        EXPECT_EQ(p.options.list, c.list) << name;
        EXPECT_EQ(p.options.fast, c.fast) << name;
    }
}

TEST(CommandLine, AnOptionWithoutItsValueIsNamed)
{
    const std::pair<std::vector<std::string>, const char *> cases[] = {
        {{"-m"}, "-m"},
        {{"-q", "-f"}, "-f"},
        {{"-c"}, "-c"},
        {{"-m", "-f"}, "-f"},  // -m took "-f" as its number, then -f has nothing
        {{"-f", "a", "-c"}, "-c"},
    };
    for (const auto &[args, option] : cases) {
        const Parsed p = parse(args);
        EXPECT_EQ(p.status, 1) << option;
        EXPECT_STREQ(p.missing, option);
    }
}

TEST(CommandLine, MonitorNumbersAreDecimalAndClampTo32Bits)
{
    const std::pair<const char *, std::int32_t> cases[] = {
        {"1", 1},
        {"+3", 3},
        {"-1", -1},
        {"007", 7},
        {"-0", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const auto &[text, value] : cases) {
        std::int32_t parsed = 12345;
        EXPECT_EQ(parse_monitor_number(text, &parsed), 0) << text;
        EXPECT_EQ(parsed, value) << text;
    }
}

TEST(CommandLine, AnythingButADecimalNumberIsNoMonitorNumber)
{
    for (const char *text : {"", "  7", "7 ", "12abc", "abc", "0x1", "0x10", "+", "-", "+-1",
                             "1e3", "1.0", "-f", "\xd9\xa1"}) {
        std::int32_t parsed = 12345;
        EXPECT_EQ(parse_monitor_number(text, &parsed), 1) << '"' << text << '"';
        EXPECT_EQ(parsed, 12345) << text;
    }
}

TEST(CommandLine, ABadMonitorNumberIsNamedAfterAMissingValue)
{
    const std::tuple<std::vector<std::string>, int, const char *> cases[] = {
        {{"-m", "0x1"}, command_line_bad_number, "0x1"},
        {{"-m", "", "-q"}, command_line_bad_number, ""},
        {{"-m", "a", "-m", "b"}, command_line_bad_number, "a"},
        {{"-m", "-f", "e.txt"}, command_line_bad_number, "-f"},
        {{"-m", "x", "-f"}, command_line_missing_value, "-f"},
        {{"-m", "1", "-m"}, command_line_missing_value, "-m"},
    };
    for (const auto &[args, status, problem] : cases) {
        const Parsed p = parse(args);
        EXPECT_EQ(p.status, status) << args[1];
        EXPECT_STREQ(p.missing, problem) << args[1];
    }
}

// -e is a whole-word flag; -s takes the next word as a file name and
// nothing else: the other options never look at it, and a word that is
// missing, empty or begins with '-' is a forgotten name.
TEST(CommandLine, ExtensionAndSaveNameAreWordsOfTheirOwn)
{
    const struct {
        std::vector<std::string> args;
        CommandLineStatus status;
        bool extension;
        const char *save_name; // nullptr: none
        bool update;
    } cases[] = {
        {{"-e"}, command_line_ok, true, nullptr, false},
        {{"-E", "--e", "-ext", "-e1"}, command_line_ok, false, nullptr, false},
        {{"-s", "b.txt"}, command_line_ok, false, "b.txt", false},
        {{"-s", "a.txt", "-s", "b.bin", "-e"}, command_line_ok, true, "b.bin", false},
        {{"-s", "b.txt", "-f", "n.txt"}, command_line_ok, false, "b.txt", true},
        {{"-s", "-f", "n.txt"}, command_line_missing_value, false, nullptr, false},
        {{"-s", ""}, command_line_missing_value, false, nullptr, false},
        {{"-s"}, command_line_missing_value, false, nullptr, false},
        {{"-f", "-s", "b.txt"}, command_line_ok, false, nullptr, true},
        {{"-m", "-s", "b.txt"}, command_line_bad_number, false, nullptr, false},
        {{"-m", "-e"}, command_line_bad_number, false, nullptr, false},
    };
    for (const auto &c : cases) {
        const Parsed p = parse(c.args);
        const std::string name = joined(c.args);
        EXPECT_EQ(p.status, c.status) << name;
        if (p.status == command_line_missing_value) {
            EXPECT_STREQ(p.missing, "-s") << name;
            continue;
        }
        EXPECT_EQ(p.options.extension, c.extension) << name;
        EXPECT_EQ(p.options.update, c.update) << name;
        if (c.save_name == nullptr)
            EXPECT_EQ(p.options.save_name, nullptr) << name;
        else
            EXPECT_STREQ(p.options.save_name, c.save_name) << name;
    }
}

} // namespace
