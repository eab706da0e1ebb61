#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "command_line.h"

namespace {

struct ParseCase {
    std::vector<std::string> args;
    bool quiet, patch, update, compare;
    std::int32_t monitor;
    const char *file_name;
};

struct Parsed {
    int status;
    RunOptions options;
    const char *missing;
};

Parsed parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "ddcedid");
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    Parsed parsed{0, RunOptions{}, nullptr};
    parsed.status = parse_command_line(static_cast<int>(argv.size()), argv.data(),
                                       &parsed.options, &parsed.missing);
    // The file name points into args, which die here: keep a copy.
    static std::string file_name;
    file_name = parsed.options.file_name;
    parsed.options.file_name = file_name.c_str();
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
        // -m takes "-f" as its number (0) and the -f test then sees the same argument.
        {{"-m", "-f", "e.txt"}, false, false, true, false, 0, "e.txt"},
        // -f takes "-c" as its file, and the -c test then sees that argument too.
        {{"-f", "-c", "x.txt"}, false, false, true, true, 0, "x.txt"},
        {{"-m", "2", "-q"}, true, false, false, false, 2, ""},
        {{"-f", "a-file-name-well-beyond-thirty-one-characters.txt"}, false, false, true, false, 0,
         "a-file-name-well-beyond-thirty-one-characters.txt"},
    };
    for (const ParseCase &c : cases) {
        const Parsed p = parse(c.args);
        std::string name;
        for (const std::string &a : c.args)
            name += a + " ";
        EXPECT_EQ(p.status, 0) << name;
        EXPECT_EQ(p.options.quiet, c.quiet) << name;
        EXPECT_EQ(p.options.patch, c.patch) << name;
        EXPECT_EQ(p.options.update, c.update) << name;
        EXPECT_EQ(p.options.compare, c.compare) << name;
        EXPECT_EQ(p.options.monitor, c.monitor) << name;
        EXPECT_STREQ(p.options.file_name, c.file_name) << name;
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

TEST(CommandLine, MonitorNumbersFollowStrtolAndClampTo32Bits)
{
    const std::pair<const char *, std::int32_t> cases[] = {
        {"1", 1},
        {"  7", 7},
        {"+3", 3},
        {"-1", -1},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"0x10", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(parse_monitor_number(text), value) << text;
}

} // namespace
