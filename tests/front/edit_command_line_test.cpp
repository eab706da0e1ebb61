// The words of an edit: --edit takes the next two, --set the next one and may
// come again, each --set kept in its order; a forgotten name never takes the
// next option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/command_line.h"

namespace {

// What one parse left behind, copied into strings so that a test can compare it after the argument
// words are gone.
struct Edit {
    CommandLineStatus status;
    std::string in, out, problem;
    std::vector<std::string> sets;
    bool decode;
};

Edit parse(std::vector<std::string> args)
{
    // The program's name goes in before the pointers are taken, because inserting moves the
    // strings and would leave argv pointing at the wrong text.
    args.insert(args.begin(), "ddcedid");
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    RunOptions options;
    const char *problem = nullptr;
    // The parser runs first in this initialiser and fills options and problem; the members after
    // status are placeholders until the lines below set them.
    Edit e{parse_command_line(static_cast<int>(argv.size()), argv.data(), &options, &problem),
           "",
           "",
           "",
           {},
           false};
    // "(none)" keeps a name that was not given apart from an empty one.
    e.in = options.edit_in != nullptr ? options.edit_in : "(none)";
    e.out = options.edit_out != nullptr ? options.edit_out : "(none)";
    e.problem = problem != nullptr ? problem : "";
    for (int i = 0; i < options.set_count; ++i)
        e.sets.push_back(options.sets[i]);
    e.decode = options.decode;
    return e;
}

TEST(EditCommandLine, TwoNamesAndTheSetsInOrder)
{
    // One --set stands before --edit, so whether a --set lacks its edit can be judged only once
    // the whole line is read. The word header has no equals sign and is still taken.
    const Edit e = parse(
        {"--set", "serial=1", "-d", "--edit", "IN.TXT", "OUT.BIN", "--set", "name=A B", "--set", "header"});
    EXPECT_EQ(e.status, command_line_ok);
    EXPECT_EQ(e.in, "IN.TXT");
    EXPECT_EQ(e.out, "OUT.BIN");
    EXPECT_EQ(e.sets, (std::vector<std::string>{"serial=1", "name=A B", "header"}));
    EXPECT_TRUE(e.decode);
}

TEST(EditCommandLine, WhatIsRefused)
{
    // Rows with two faults fix which one is named: -e twice is a repeat before it is needless, and
    // -e with -p is a conflict before -e is needless. The -m 0 row shows that giving the option
    // counts, whatever its value.
    const struct {
        std::vector<std::string> args;
        CommandLineStatus status;
        const char *problem;
    } cases[] = {
        {{"--edit"}, command_line_missing_value, "--edit"},
        {{"--edit", "IN.TXT"}, command_line_missing_value, "--edit"},
        {{"--edit", "IN.TXT", "-d"}, command_line_missing_value, "--edit"},
        {{"--edit", "", "OUT.TXT"}, command_line_missing_value, "--edit"},
        {{"--edit", "IN.TXT", "OUT.TXT", "--set", "-d"}, command_line_missing_value, "--set"},
        {{"--edit", "A", "B", "--edit", "C", "D"}, command_line_given_twice, "--edit"},
        {{"--edit", "A", "B", "-p"}, command_line_edit_conflict, ""},
        {{"--edit", "A", "B", "-l"}, command_line_edit_conflict, ""},
        {{"--set", "serial=1"}, command_line_set_without_edit, ""},
        // The modes' own conflict is named first.
        {{"--edit", "A", "B", "-p", "-c", "C"}, command_line_modes_conflict, ""},
        // What an edit would ignore: the first such option is named, after
        // the options of a display mode.
        {{"--edit", "A", "B", "-m", "1"}, command_line_edit_needless, "-m"},
        {{"--edit", "A", "B", "-m", "0"}, command_line_edit_needless, "-m"},
        {{"--bus", "2", "--edit", "A", "B", "-m", "1"}, command_line_edit_needless, "--bus"},
        {{"--edit", "A", "B", "--bus", "2"}, command_line_edit_needless, "--bus"},
        {{"--fast", "-e", "--edit", "A", "B"}, command_line_edit_needless, "--fast"},
        {{"--edit", "A", "B", "-e"}, command_line_edit_needless, "-e"},
        {{"--edit", "A", "B", "--set", "serial=1", "--force"}, command_line_edit_needless, "--force"},
        {{"--edit", "A", "B", "-e", "-p"}, command_line_edit_conflict, ""},
        {{"--edit", "A", "B", "-e", "-e"}, command_line_given_twice, "-e"},
    };
    // parse turns a null problem into an empty string, so "" in a row means that the parser names
    // no option.
    for (const auto &c : cases) {
        const Edit e = parse(c.args);
        EXPECT_EQ(e.status, c.status) << c.args.size();
        EXPECT_EQ(e.problem, c.problem) << c.args.size();
    }
    // -q and -d keep their meaning beside an edit.
    EXPECT_EQ(parse({"-q", "-d", "--edit", "A", "B"}).status, command_line_ok);
}

TEST(EditCommandLine, SixteenSetsAtMost)
{
    std::vector<std::string> args = {"--edit", "A", "B"};
    // Sixteen is the last count accepted. The field is week each time, and all sixteen are kept:
    // the parser neither merges nor refuses a repeated field.
    for (int i = 0; i < 16; ++i)
        args.insert(args.end(), {"--set", "week=" + std::to_string(i)});
    EXPECT_EQ(parse(args).status, command_line_ok);
    EXPECT_EQ(parse(args).sets.size(), 16u);
    // The seventeenth --set tips the line over the limit. The same args can be parsed again and
    // again because parse works on its own copy.
    args.insert(args.end(), {"--set", "year=2000"});
    EXPECT_EQ(parse(args).status, command_line_too_many_sets);
}

} // namespace
