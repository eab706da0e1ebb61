#include "command/command_line.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "command/option_table.h"
#include "platform.h"
#include "words/printable_text.h"

int parse_output_number(const char *text, std::int32_t *value)
{
    const char *p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p == '\0')
        return 1;
    // The magnitude, held at 2^31 once it reaches it: past both ends of the
    // 32-bit range but for INT32_MIN itself.
    constexpr std::uint32_t held = std::uint32_t{INT32_MAX} + 1;
    std::uint32_t magnitude = 0;
    for (; *p != '\0'; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return 1;
        const std::uint32_t digit = static_cast<std::uint32_t>(*p - '0');
        magnitude = magnitude > (held - digit) / 10 ? held : magnitude * 10 + digit;
    }
    if (magnitude == held)
        *value = negative ? INT32_MIN : INT32_MAX;
    else
        *value = negative ? -static_cast<std::int32_t>(magnitude) : static_cast<std::int32_t>(magnitude);
    return 0;
}

namespace {

bool is(const char *argument, const char *option)
{
    return std::strcmp(argument, option) == 0;
}

// The highest adapter number an i2c-dev node can have (its minor number).
constexpr std::int32_t highest_bus = 0xFFFFF;

// The first problem of each kind, in the order of the line.
struct Problems {
    const char *missing = nullptr;
    const char *unknown = nullptr;
    const char *bad_number = nullptr;
    const char *bad_bus = nullptr;
    const char *twice = nullptr;
    const char *display_option = nullptr; // the first with option_display
    bool too_many_sets = false;
    std::uint32_t given = 0; // bit k: command_options[k]
};

void note(const char **first, const char *word)
{
    if (*first == nullptr)
        *first = word;
}

// A file name that is empty or looks like an option is a forgotten one. The
// -m value may begin with a sign.
bool value_missing(const CommandOption &option, const char *value)
{
    if (value == nullptr)
        return true;
    return option.value != value_output && (value[0] == '\0' || value[0] == '-');
}

// --set may be given once for each field it changes: the one value option
// that may be given more than once.
void add_set(const char *value, RunOptions *options, Problems *problems)
{
    if (options->set_count == max_sets) {
        problems->too_many_sets = true;
        return;
    }
    options->sets[options->set_count++] = value;
}

void take_option(const CommandOption &option, const char *word, const char *const *values,
                 RunOptions *options, Problems *problems)
{
    // -? and --help are one option: the one flag.
    const std::uint32_t bit = std::uint32_t{1} << (&option - command_options);
    const bool again = (problems->given & bit) != 0 || (option.flag != nullptr && options->*option.flag);
    if (again && (option.rules & option_repeats) == 0)
        note(&problems->twice, word);
    problems->given |= bit;
    if (option.flag != nullptr)
        options->*option.flag = true;
    if (option.text != nullptr)
        options->*option.text = values[0];
    switch (option.value) {
    case value_output:
        if (parse_output_number(values[0], &options->output) != 0)
            note(&problems->bad_number, values[0]);
        break;
    case value_bus:
        if (parse_output_number(values[0], &options->bus) != 0 || options->bus < 0 || options->bus > highest_bus)
            note(&problems->bad_bus, values[0]);
        break;
    case value_set: add_set(values[0], options, problems); break;
    case value_edit: options->edit_out = values[1]; break;
    case value_none:
    case value_text: break;
    }
}

bool more_than_one(std::uint32_t options)
{
    return (options & (options - 1)) != 0;
}

CommandLineStatus first_problem(const Problems &problems, const char **problem)
{
    const struct {
        const char *word;
        CommandLineStatus status;
    } order[] = {
        {problems.missing, command_line_missing_value}, {problems.unknown, command_line_unknown_word},
        {problems.bad_number, command_line_bad_number}, {problems.bad_bus, command_line_bad_bus},
        {problems.twice, command_line_given_twice},
    };
    for (const auto &kind : order) {
        if (kind.word != nullptr) {
            *problem = kind.word;
            return kind.status;
        }
    }
    if (problems.too_many_sets)
        return command_line_too_many_sets;
    const std::uint32_t given = problems.given;
    if (more_than_one(given & options_with(option_mode)))
        return command_line_modes_conflict;
    const bool edit = (given & options_with(option_makes_file)) != 0;
    if (edit && (given & options_with(option_not_with_edit)) != 0)
        return command_line_edit_conflict;
    if (edit && problems.display_option != nullptr) {
        *problem = problems.display_option;
        return command_line_edit_needless;
    }
    if (!edit && (given & options_with(option_needs_edit)) != 0)
        return command_line_set_without_edit;
    if (more_than_one(given & options_with(option_chooses_output)))
        return command_line_bus_and_output;
    if ((given & options_with(option_override)) != 0 && (given & options_with(option_not_with_override)) != 0)
        return command_line_override_conflict;
    return command_line_ok;
}

// Each refusal's line, by status: %s%s%s is the word it names, shown by
// printable_text inside the quotes of word_quote (an option's name shows as
// it is). The options a line names are those of its rule in the option table.
const char *const refusal_lines[] = {
    "",
    "option %s%s%s needs a value\n",
    "unknown option %s%s%s\n",
    "option -m needs a decimal number: %s%s%s\n",
    "option %s%s%s given twice\n",
    "options -f, -c and -p are mutually exclusive: give only one\n",
    "option --set given more than 16 times\n",
    "option --edit makes a file and touches no display: give it without -f, -c, -p, -s and -l\n",
    "option --set changes the file that --edit makes: give --edit IN OUT too\n",
    "option --bus needs the decimal number of an I2C bus: %s%s%s\n",
    "options -m and --bus are mutually exclusive: --bus names the bus in place of -m\n",
    "option %s%s%s means nothing beside --edit\n",
    "option --override goes with -m N and -q only\n",
};
static_assert(sizeof refusal_lines / sizeof refusal_lines[0] == command_line_override_conflict + 1,
              "a line for each status");
static_assert(max_sets == 16, "the line of command_line_too_many_sets names the most --set words");

// The help asked for as other programs take it: -h, -help, in either case.
bool asks_for_help(const char *lower)
{
    return is(lower, "-h") || is(lower, "-help");
}

// A known option written in upper case, the help asked for by another name,
// or a value option glued to its value.
void print_hint(const char *word)
{
    char lower[64];
    std::size_t length = std::strlen(word);
    if (length < sizeof lower) {
        for (std::size_t i = 0; i <= length; ++i)
            lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
        if (!is(lower, word) && find_command_option(lower) != nullptr) {
            std::printf("options are lower case: %s\n", lower);
            return;
        }
        if (asks_for_help(lower)) {
            std::printf("the help option is --help\n");
            return;
        }
    }
    const char option[3] = {word[0], word[0] != '\0' ? word[1] : '\0', '\0'};
    const CommandOption *glued = length > 2 ? find_command_option(option) : nullptr;
    if (glued != nullptr && glued->value != value_none) {
        char value[printable_text_capacity];
        const char *quote = word_quote(word + 2);
        std::printf("write the value as a word of its own: %s %s%s%s\n", option, quote,
                    printable_text(word + 2, value), quote);
    }
}

} // namespace

CommandLineStatus parse_command_line(int argc, char **argv, RunOptions *options, const char **problem)
{
    Problems problems;
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        const CommandOption *option = find_command_option(word);
        if (option == nullptr) {
            note(&problems.unknown, word);
            continue;
        }
        if ((option->rules & option_display) != 0)
            note(&problems.display_option, word);
        const int needed = option_value_count(*option);
        const char *values[2] = {nullptr, nullptr};
        bool missing = false;
        for (int k = 0; k < needed; ++k) {
            values[k] = i + 1 + k < argc ? argv[i + 1 + k] : nullptr;
            missing = missing || value_missing(*option, values[k]);
        }
        if (missing) {
            note(&problems.missing, word);
            continue;
        }
        i += needed;
        take_option(*option, word, values, options, &problems);
    }
    return first_problem(problems, problem);
}

namespace {

// The program's own name, without the folder it was started from.
const char *program_name(int argc, char **argv)
{
    if (argc < 1 || argv[0] == nullptr || argv[0][0] == '\0')
        return platform_texts()->program;
    const char *name = argv[0];
    for (const char *p = argv[0]; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

} // namespace

ParsedCommandLine read_command_line(int argc, char **argv)
{
    ParsedCommandLine line{RunOptions{}, command_line_ok, nullptr, program_name(argc, argv)};
    line.status = parse_command_line(argc, argv, &line.options, &line.problem);
    return line;
}

void print_command_line_problem(CommandLineStatus status, const char *problem)
{
    if (status == command_line_ok)
        return;
    if (status == command_line_missing_value && is(problem, "--edit")) {
        std::printf("option --edit needs two values: the EDID file to read and the new file to make\n");
        return;
    }
    const char *line = status == command_line_unknown_word && problem[0] != '-' ? "unexpected word %s%s%s\n"
                                                                                : refusal_lines[status];
    char shown[printable_text_capacity];
    const char *quote = problem != nullptr ? word_quote(problem) : "";
    std::printf(line, quote, problem != nullptr ? printable_text(problem, shown) : "", quote);
    if (status == command_line_unknown_word && problem[0] == '-')
        print_hint(problem);
}
