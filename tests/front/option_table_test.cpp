// The option table against what is made of it: the parser takes every
// option and refuses each one given twice, the refusal lines name the
// options of their rules, and the --set fields the help and the refusal of
// an unknown field name are the fields the edit reads.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "command/command_line.h"
#include "edid/set_fields.h"
#include "command/option_table.h"

namespace {

// The words stay until the next parse: *problem points into them.
CommandLineStatus parse(std::vector<std::string> args, const char **problem)
{
    static std::vector<std::string> words;
    words = std::move(args);
    words.insert(words.begin(), "ddcedid");
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    static RunOptions options;
    options = RunOptions{};
    *problem = nullptr;
    return parse_command_line(static_cast<int>(argv.size()), argv.data(), &options, problem);
}

// The option with a value it takes.
std::vector<std::string> given(const CommandOption &option)
{
    switch (option.value) {
    case value_none: return {option.name};
    case value_text: return {option.name, "A.TXT"};
    case value_output:
    case value_bus: return {option.name, "1"};
    case value_set: return {option.name, "serial=1"};
    case value_edit: return {option.name, "A.TXT", "B.TXT"};
    }
    return {};
}

std::string joined(const std::vector<std::string> &words)
{
    std::string line;
    for (const std::string &word : words)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

TEST(OptionTable, EveryOptionIsTakenAloneAndRefusedWhenGivenTwice)
{
    for (const CommandOption &option : command_options) {
        const std::vector<std::string> once = given(option);
        std::vector<std::string> twice = once;
        twice.insert(twice.end(), once.begin(), once.end());
        const char *problem = nullptr;
        const CommandLineStatus alone = parse(once, &problem);
        if ((option.rules & option_needs_edit) != 0)
            EXPECT_EQ(alone, command_line_set_without_edit) << joined(once);
        else
            EXPECT_EQ(alone, command_line_ok) << joined(once);
        const CommandLineStatus again = parse(twice, &problem);
        if ((option.rules & option_repeats) != 0) {
            EXPECT_NE(again, command_line_given_twice) << joined(twice);
        } else {
            EXPECT_EQ(again, command_line_given_twice) << joined(twice);
            EXPECT_STREQ(problem, option.name) << joined(twice);
        }
    }
    // Two names, one option.
    const char *problem = nullptr;
    EXPECT_EQ(parse({"-?", "--help"}, &problem), command_line_given_twice);
    EXPECT_STREQ(problem, "--help");
    EXPECT_EQ(parse({"--help", "-?"}, &problem), command_line_given_twice);
    EXPECT_STREQ(problem, "-?");
}

// The options a refusal line names.
std::set<std::string> named_options(CommandLineStatus status)
{
    testing::internal::CaptureStdout();
    print_command_line_problem(status, nullptr);
    std::istringstream line(testing::internal::GetCapturedStdout());
    std::set<std::string> names;
    for (std::string word; line >> word;) {
        while (!word.empty() && (word.back() == ',' || word.back() == ':'))
            word.pop_back();
        if (word.size() > 1 && word[0] == '-')
            names.insert(word);
    }
    return names;
}

std::set<std::string> options_of(unsigned rules)
{
    std::set<std::string> names;
    for (const CommandOption &option : command_options) {
        if ((option.rules & rules) != 0)
            names.insert(option.name);
    }
    return names;
}

TEST(OptionTable, EachRefusalOfARuleNamesTheOptionsThatHaveIt)
{
    const struct {
        CommandLineStatus status;
        unsigned rules; // the options named: the rule's, and the one it is judged beside
    } cases[] = {
        {command_line_modes_conflict, option_mode},
        {command_line_bus_and_output, option_chooses_output},
        {command_line_edit_conflict, option_not_with_edit | option_makes_file},
        {command_line_set_without_edit, option_needs_edit | option_makes_file},
        {command_line_too_many_sets, option_repeats},
    };
    for (const auto &c : cases)
        EXPECT_EQ(named_options(c.status), options_of(c.rules)) << c.status;
    // --override goes with the options that do not have the rule, but for
    // --help and --version, which answer before any run.
    std::set<std::string> beside_override;
    for (const CommandOption &option : command_options) {
        if ((option.rules & option_not_with_override) == 0 && option.flag != &RunOptions::help &&
            option.flag != &RunOptions::version)
            beside_override.insert(option.name);
    }
    EXPECT_EQ(named_options(command_line_override_conflict), beside_override);
    // The most --set words the line names is the parser's.
    testing::internal::CaptureStdout();
    print_command_line_problem(command_line_too_many_sets, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "option --set given more than " + std::to_string(max_sets) + " times\n");
}

// Beside --edit every option that chooses or paces a display is named as
// meaning nothing, and no other is.
TEST(OptionTable, TheOptionsThatMeanNothingBesideAnEdit)
{
    for (const CommandOption &option : command_options) {
        std::vector<std::string> line = {"--edit", "A.TXT", "B.TXT"};
        if ((option.rules & option_makes_file) != 0)
            continue;
        const std::vector<std::string> words = given(option);
        line.insert(line.end(), words.begin(), words.end());
        const char *problem = nullptr;
        const CommandLineStatus status = parse(line, &problem);
        if ((option.rules & option_display) != 0) {
            EXPECT_EQ(status, command_line_edit_needless) << joined(line);
            EXPECT_STREQ(problem, option.name) << joined(line);
        } else {
            EXPECT_NE(status, command_line_edit_needless) << joined(line);
        }
    }
}

std::string printed_field_names(bool every, const char *last)
{
    testing::internal::CaptureStdout();
    print_edit_field_names(every, last);
    return testing::internal::GetCapturedStdout();
}

// "a, b, c or d" as its names.
std::vector<std::string> list_names(std::string list, const std::string &last)
{
    const std::size_t at = list.rfind(last);
    if (at != std::string::npos)
        list.replace(at, last.size(), ", ");
    std::vector<std::string> names;
    std::istringstream words(list);
    for (std::string name; std::getline(words, name, ',');)
        names.push_back(name.substr(name.find_first_not_of(' ')));
    return names;
}

bool is_field(const std::string &name)
{
    EditChange change{};
    testing::internal::CaptureStdout();
    parse_edit_change((name + "=").c_str(), &change);
    return testing::internal::GetCapturedStdout().find("unknown field") == std::string::npos;
}

// The refusal of an unknown field names every field; the help's --set line
// those that have no line of their own after it.
TEST(OptionTable, TheFieldsTheHelpAndTheRefusalNameAreTheEditsFields)
{
    const std::vector<std::string> every = list_names(printed_field_names(true, " and "), " and ");
    const std::vector<std::string> plain = list_names(printed_field_names(false, " or "), " or ");
    ASSERT_GE(every.size(), 12u);
    ASSERT_LT(plain.size(), every.size());
    for (const std::string &name : every)
        EXPECT_TRUE(is_field(name)) << name;
    EXPECT_FALSE(is_field("colour"));
    EXPECT_EQ(std::vector<std::string>(every.begin(), every.begin() + static_cast<long>(plain.size())), plain);
    testing::internal::CaptureStdout();
    print_edit_field_help();
    const std::string lines = testing::internal::GetCapturedStdout();
    for (std::size_t k = plain.size(); k < every.size(); ++k) {
        const std::string start = "\n  --set " + every[k] + "=";
        const std::string quoted = "\n  --set \"" + every[k] + "=";
        EXPECT_TRUE(("\n" + lines).find(start) != std::string::npos ||
                    ("\n" + lines).find(quoted) != std::string::npos)
            << every[k] << " has no help line of its own in:\n"
            << lines;
    }
}

} // namespace
