#include "command/command_line.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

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
    // Accumulated as a magnitude that stops growing past the 32-bit range.
    long long magnitude = 0;
    for (; *p != '\0'; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return 1;
        if (magnitude <= INT32_MAX)
            magnitude = magnitude * 10 + (*p - '0');
    }
    const long long signed_value = negative ? -magnitude : magnitude;
    if (signed_value > INT32_MAX)
        *value = INT32_MAX;
    else if (signed_value < INT32_MIN)
        *value = INT32_MIN;
    else
        *value = static_cast<std::int32_t>(signed_value);
    return 0;
}

namespace {

bool is(const char *argument, const char *option)
{
    return std::strcmp(argument, option) == 0;
}

struct Flag {
    const char *name;
    bool RunOptions::*field;
};

const Flag flags[] = {
    {"-q", &RunOptions::quiet},          {"-p", &RunOptions::patch},
    {"-e", &RunOptions::extension},      {"-l", &RunOptions::list},
    {"-d", &RunOptions::decode},
    {"--force", &RunOptions::force},     {"--fast", &RunOptions::fast},
    {"--help", &RunOptions::help},       {"-?", &RunOptions::help},
    {"--version", &RunOptions::version},
};

// The options that take the next word as their value; --edit takes the next
// two.
const char *const value_options[] = {"-m", "-f", "-c", "-s", "--set", "--edit", "--bus", "--override"};
// The highest adapter number an i2c-dev node can have (its minor number).
constexpr std::int32_t highest_bus = 0xFFFFF;
constexpr int value_option_count = sizeof value_options / sizeof value_options[0];
constexpr int set_option = 4;
constexpr int edit_option = 5;
constexpr int bus_option = 6;
constexpr int override_option = 7;

// The flag's field, or nullptr when the word is no flag.
bool RunOptions::*flag_field(const char *word)
{
    for (const Flag &flag : flags) {
        if (is(word, flag.name))
            return flag.field;
    }
    return nullptr;
}

// The index of the value option, or -1.
int value_option_index(const char *word)
{
    for (int k = 0; k < value_option_count; ++k) {
        if (is(word, value_options[k]))
            return k;
    }
    return -1;
}

bool is_known_option(const char *word)
{
    return flag_field(word) != nullptr || value_option_index(word) >= 0;
}

// The options that choose or pace a display, or how a file is written to
// it: an edit touches no display and takes any file as it is.
const char *const display_options[] = {"-m", "-e", "--force", "--fast", "--bus"};

bool is_display_option(const char *word)
{
    for (const char *option : display_options) {
        if (is(word, option))
            return true;
    }
    return false;
}

// The first problem of each kind, in the order of the line.
struct Problems {
    const char *missing = nullptr;
    const char *unknown = nullptr;
    const char *bad_number = nullptr;
    const char *bad_bus = nullptr;
    const char *twice = nullptr;
    const char *display_option = nullptr; // the first of display_options
    bool too_many_sets = false;
    bool seen[value_option_count] = {};
};

void note(const char **first, const char *word)
{
    if (*first == nullptr)
        *first = word;
}

// A file name that is empty or looks like an option is a forgotten one. The
// -m value may begin with a sign.
bool value_missing(int option, const char *value)
{
    if (value == nullptr)
        return true;
    return option != 0 && (value[0] == '\0' || value[0] == '-');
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

void set_value(int option, const char *const *values, RunOptions *options, Problems *problems)
{
    const char *value = values[0];
    if (problems->seen[option] && option != set_option)
        note(&problems->twice, value_options[option]);
    problems->seen[option] = true;
    switch (option) {
    case 0:
        if (parse_output_number(value, &options->output) != 0)
            note(&problems->bad_number, value);
        break;
    case 1: options->update = true; options->file_name = value; break;
    case 2: options->compare = true; options->file_name = value; break;
    case 3: options->save_name = value; break;
    case set_option: add_set(value, options, problems); break;
    case bus_option:
        if (parse_output_number(value, &options->bus) != 0 || options->bus < 0 || options->bus > highest_bus)
            note(&problems->bad_bus, value);
        break;
    case override_option: options->override_file = value; break;
    default: options->edit_in = value; options->edit_out = values[1]; break;
    }
}

CommandLineStatus first_problem(const Problems &problems, const RunOptions *options,
                                const char **problem)
{
    const struct {
        const char *word;
        CommandLineStatus status;
    } order[] = {
        {problems.missing, command_line_missing_value},
        {problems.unknown, command_line_unknown_word},
        {problems.bad_number, command_line_bad_number},
        {problems.bad_bus, command_line_bad_bus},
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
    if (int(options->update) + int(options->compare) + int(options->patch) > 1)
        return command_line_modes_conflict;
    const bool edit = options->edit_in != nullptr;
    if (edit && (options->update || options->compare || options->patch ||
                 options->save_name != nullptr || options->list))
        return command_line_edit_conflict;
    if (edit && problems.display_option != nullptr) {
        *problem = problems.display_option;
        return command_line_edit_needless;
    }
    if (!edit && options->set_count > 0)
        return command_line_set_without_edit;
    if (problems.seen[0] && problems.seen[bus_option])
        return command_line_bus_and_output;
    // --override goes with -m and -q alone: no other value option (-f, -c,
    // -s, --set, --edit, --bus) and no flag that asks for a run.
    bool others = options->patch | options->list | options->extension | options->decode | options->fast |
                  options->force;
    for (int k = 1; k < override_option; ++k)
        others = others || problems.seen[k];
    if (options->override_file != nullptr && others)
        return command_line_override_conflict;
    return command_line_ok;
}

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
        if (!is(lower, word) && is_known_option(lower)) {
            std::printf("options are lower case: %s\n", lower);
            return;
        }
        if (asks_for_help(lower)) {
            std::printf("the help option is --help\n");
            return;
        }
    }
    const char option[3] = {word[0], word[0] != '\0' ? word[1] : '\0', '\0'};
    if (length > 2 && value_option_index(option) >= 0) {
        char value[printable_text_capacity];
        const char *quote = word_quote(word + 2);
        std::printf("write the value as a word of its own: %s %s%s%s\n", option, quote,
                    printable_text(word + 2, value), quote);
    }
}

} // namespace

const char *word_quote(const char *word)
{
    const std::size_t length = std::strlen(word);
    return length == 0 || word[0] == ' ' || word[length - 1] == ' ' ? "'" : "";
}

CommandLineStatus parse_command_line(int argc, char **argv, RunOptions *options,
                                     const char **problem)
{
    Problems problems;
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        if (is_display_option(word))
            note(&problems.display_option, word);
        if (bool RunOptions::*field = flag_field(word)) {
            // -? and --help are one option.
            if (options->*field)
                note(&problems.twice, word);
            options->*field = true;
            continue;
        }
        const int option = value_option_index(word);
        if (option < 0) {
            note(&problems.unknown, word);
            continue;
        }
        const int needed = option == edit_option ? 2 : 1;
        const char *values[2] = {nullptr, nullptr};
        bool missing = false;
        for (int k = 0; k < needed; ++k) {
            values[k] = i + 1 + k < argc ? argv[i + 1 + k] : nullptr;
            missing = missing || value_missing(option, values[k]);
        }
        if (missing) {
            note(&problems.missing, word);
            continue;
        }
        i += needed;
        set_value(option, values, options, &problems);
    }
    return first_problem(problems, options, problem);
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
    char shown[printable_text_capacity];
    const char *quote = problem != nullptr ? word_quote(problem) : "";
    switch (status) {
    case command_line_ok:
        break;
    case command_line_missing_value:
        if (is(problem, "--edit"))
            std::printf("option --edit needs two values: the EDID file to read and the new file to make\n");
        else
            std::printf("option %s needs a value\n", problem);
        break;
    case command_line_unknown_word:
        if (problem[0] == '-') {
            std::printf("unknown option %s%s%s\n", quote, printable_text(problem, shown), quote);
            print_hint(problem);
        } else {
            std::printf("unexpected word %s%s%s\n", quote, printable_text(problem, shown), quote);
        }
        break;
    case command_line_bad_number:
        std::printf("option -m needs a decimal number: %s%s%s\n", quote, printable_text(problem, shown), quote);
        break;
    case command_line_given_twice:
        std::printf("option %s given twice\n", problem);
        break;
    case command_line_modes_conflict:
        std::printf("options -f, -c and -p are mutually exclusive: give only one\n");
        break;
    case command_line_too_many_sets:
        std::printf("option --set given more than %d times\n", max_sets);
        break;
    case command_line_edit_conflict:
        std::printf("option --edit makes a file and touches no display: give it without -f, -c, "
                    "-p, -s and -l\n");
        break;
    case command_line_set_without_edit:
        std::printf("option --set changes the file that --edit makes: give --edit IN OUT too\n");
        break;
    case command_line_bad_bus:
        std::printf("option --bus needs the decimal number of an I2C bus: %s%s%s\n", quote,
                    printable_text(problem, shown), quote);
        break;
    case command_line_edit_needless:
        std::printf("option %s means nothing beside --edit\n", problem);
        break;
    case command_line_bus_and_output:
        std::printf("options -m and --bus are mutually exclusive: --bus names the bus in place of -m\n");
        break;
    case command_line_override_conflict:
        std::printf("option --override goes with -m N and -q only\n");
        break;
    }
}
