/*
 * Runs the command line parser on word lists and checks the status, the options and the word it
 * names as the problem, then tests the output number parser on its own. The parser tests go
 * through one helper that builds argv and keeps copies of the resulting strings in static storage.
 * The next call of that helper overwrites those copies, so each result has to be checked before
 * another line is parsed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "command/command_line.h"

namespace {

struct Parsed {
    int status;
    RunOptions options;
    // The word the parser names as the problem, or nullptr when it sets none.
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

// Takes its arguments by value, because it adds the program name and hands out writable pointers
// to the words.
Parsed parse(std::vector<std::string> args)
{
    // Must come before argv is filled: inserting moves the strings, which would leave earlier
    // pointers dangling.
    args.insert(args.begin(), "ddcedid");
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    Parsed parsed{0, RunOptions{}, nullptr};
    parsed.status = parse_command_line(static_cast<int>(argv.size()), argv.data(), &parsed.options,
                                       &parsed.missing);
    // The file name and the problem point into args, which die here: keep copies.
    static std::string file_name;
    // Static, so the returned pointers stay valid after the call, but only until the next parse()
    // replaces the text.
    static std::string problem;
    static std::string save_name;
    // Copied without a null check, so file_name must be non-null even for a line that has no -f or
    // -c.
    file_name = parsed.options.file_name;
    parsed.options.file_name = file_name.c_str();
    // A null save_name is passed on as null, since the tests use it to tell that no -s was given.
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

// Every word is an option or the value of one; the options keep their
// values and flags.
TEST(CommandLine, AcceptsEveryKnownOptionAndItsValue)
{
    Parsed p = parse({"-q", "-m", "2", "-s", "b.bin", "-e", "--fast", "--force", "-f", "n.txt"});
    EXPECT_EQ(p.status, command_line_ok);
    EXPECT_TRUE(p.options.quiet && p.options.extension && p.options.fast && p.options.force);
    EXPECT_TRUE(p.options.update && !p.options.compare && !p.options.patch);
    EXPECT_EQ(p.options.output, 2);
    EXPECT_STREQ(p.options.file_name, "n.txt");
    EXPECT_STREQ(p.options.save_name, "b.bin");

    // The value -1 starts with a dash and is still taken as the number for -m.
    p = parse({"-c", "a.txt", "-m", "-1"});
    EXPECT_EQ(p.status, command_line_ok);
    EXPECT_TRUE(p.options.compare && !p.options.update);
    EXPECT_EQ(p.options.output, -1);
    EXPECT_STREQ(p.options.file_name, "a.txt");
    EXPECT_EQ(p.options.save_name, nullptr);

    p = parse({"-p", "-l", "-?", "--version", "-d"});
    EXPECT_EQ(p.status, command_line_ok);
    EXPECT_TRUE(p.options.patch && p.options.list && p.options.help && p.options.version && p.options.decode);

    // A long name must come through whole, not cut to a fixed length.
    p = parse({"-f", "a-file-name-well-beyond-thirty-one-characters.txt"});
    EXPECT_STREQ(p.options.file_name, "a-file-name-well-beyond-thirty-one-characters.txt");
}

// One refused line, with the status and the word the parser must report for it.
struct Refusal {
    std::vector<std::string> args;
    CommandLineStatus status;
    const char *problem; // nullptr for the mode conflict
};

// The refusals in the order they are checked: a missing value, an unknown
// or unexpected word, a bad -m number, an option given twice, modes that
// exclude each other; the first of its kind in the line is named.
TEST(CommandLine, RefusesWhatItDoesNotTakeInItsOrder)
{
    // Many lines hold two faults to pin down the order. In "-m x -f" the missing value of -f wins
    // over the bad number x, though x comes first. In "-m -f e.txt" the -m takes -f as its value,
    // which leaves e.txt as the unexpected word. An empty value is missing for -s but a bad number
    // for -m. "-?" and "--help" count as one option, and the second spelling is the one named.
    const Refusal cases[] = {
        {{"-m"}, command_line_missing_value, "-m"},
        {{"-q", "-f"}, command_line_missing_value, "-f"},
        {{"-s", "-f", "n.txt"}, command_line_missing_value, "-s"},
        {{"-s", ""}, command_line_missing_value, "-s"},
        {{"-f", "-c", "x.txt"}, command_line_missing_value, "-f"},
        {{"-x", "-c"}, command_line_missing_value, "-c"},
        {{"-m", "x", "-f"}, command_line_missing_value, "-f"},
        {{"-x"}, command_line_unknown_word, "-x"},
        {{"-Q", "-C", "other.txt"}, command_line_unknown_word, "-Q"},
        {{"-m1"}, command_line_unknown_word, "-m1"},
        {{"--FORCE", "-force", "--force=1", "--hel", "-h"}, command_line_unknown_word, "--FORCE"},
        {{"-f", "a.txt", "b.txt"}, command_line_unknown_word, "b.txt"},
        {{"-m", "-f", "e.txt"}, command_line_unknown_word, "e.txt"},
        {{"-m", "zz", "-y"}, command_line_unknown_word, "-y"},
        {{"-m", "0x1"}, command_line_bad_number, "0x1"},
        {{"-m", "", "-q"}, command_line_bad_number, ""},
        {{"-m", "--fast"}, command_line_bad_number, "--fast"},
        {{"-m", "a", "-m", "b"}, command_line_bad_number, "a"},
        {{"-m", "0", "-m", "1"}, command_line_given_twice, "-m"},
        {{"-f", "a", "-f", "b"}, command_line_given_twice, "-f"},
        {{"-s", "a", "-c", "x", "-s", "b"}, command_line_given_twice, "-s"},
        {{"-f", "a", "-f", "b", "-c", "c"}, command_line_given_twice, "-f"},
        // Flags as much as values: the first option given again is named.
        {{"-p", "-p"}, command_line_given_twice, "-p"},
        {{"-q", "-d", "-q", "-d"}, command_line_given_twice, "-q"},
        {{"-e", "-c", "x", "-e"}, command_line_given_twice, "-e"},
        {{"--force", "--force"}, command_line_given_twice, "--force"},
        {{"--fast", "--fast"}, command_line_given_twice, "--fast"},
        {{"-l", "-l"}, command_line_given_twice, "-l"},
        {{"-d", "-d"}, command_line_given_twice, "-d"},
        {{"--version", "--version"}, command_line_given_twice, "--version"},
        {{"-?", "--help"}, command_line_given_twice, "--help"},
        {{"-p", "-p", "-m", "1", "-m", "2"}, command_line_given_twice, "-p"},
        {{"-m", "1", "-m", "2", "-p", "-p"}, command_line_given_twice, "-m"},
        {{"-p", "-p", "-x"}, command_line_unknown_word, "-x"},
        {{"", "-x"}, command_line_unknown_word, ""},
        {{"-f", "a.txt", "-c", "b.txt"}, command_line_modes_conflict, nullptr},
        {{"-c", "a.txt", "-p"}, command_line_modes_conflict, nullptr},
        {{"-p", "-f", "a.txt"}, command_line_modes_conflict, nullptr},
    };
    for (const Refusal &c : cases) {
        const Parsed p = parse(c.args);
        const std::string name = joined(c.args);
        EXPECT_EQ(p.status, c.status) << name;
        // For a mode conflict the named word is not checked at all; nullptr in the table does not
        // mean that the parser must leave it null.
        if (c.problem != nullptr) {
            EXPECT_STREQ(p.missing, c.problem) << name;
        }
    }
}

// A word another option takes as its value is never a flag.
TEST(CommandLine, AValueIsNeverAFlag)
{
    // Here -m consumes --force as its value, so the flag must stay off even though the line as a
    // whole is refused.
    Parsed p = parse({"-m", "--force"});
    EXPECT_FALSE(p.options.force);
    p = parse({"-m", "-l"});
    EXPECT_FALSE(p.options.list);
    // The word after the value is read as an option again, and -s alone must not select the update
    // mode.
    p = parse({"-s", "b.txt", "-e"});
    EXPECT_TRUE(p.options.extension);
    EXPECT_FALSE(p.options.update);
}

TEST(CommandLine, OutputNumbersAreDecimalAndClampTo32Bits)
{
    // The limits are tested on both sides: 2147483647 is kept, and 2147483648, one more, clamps to
    // the same value. The longest numbers do not fit 64 bits either, so a parser that merely used
    // a wider integer would fail on them.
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
        // A start value that no case expects, so a match proves that the parser stored its result.
        std::int32_t parsed = 12345;
        EXPECT_EQ(parse_output_number(text, &parsed), 0) << text;
        EXPECT_EQ(parsed, value) << text;
    }
}

TEST(CommandLine, AnythingButADecimalNumberIsNoOutputNumber)
{
    // The whole text must be the number: spaces on either side, a sign without digits, two signs,
    // hex, exponents, fractions and non-ASCII bytes are all refused.
    for (const char *text :
         {"", "  7", "7 ", "12abc", "abc", "0x1", "0x10", "+", "-", "+-1", "1e3", "1.0", "-f", "\xd9\xa1"}) {
        std::int32_t parsed = 12345;
        EXPECT_EQ(parse_output_number(text, &parsed), 1) << '"' << text << '"';
        // A refusal must leave the caller's value untouched.
        EXPECT_EQ(parsed, 12345) << text;
    }
}

} // namespace
