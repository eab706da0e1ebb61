#include "command_line.h"

#include <cctype>
#include <climits>
#include <cstring>

int parse_monitor_number(const char *text, std::int32_t *value)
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

// Moves to the value after the option at *i; 1 when there is none.
int take_value(int argc, int *i)
{
    if (*i + 1 >= argc)
        return 1;
    ++*i;
    return 0;
}

// The flags that take no value; false when the argument is none of them.
bool set_flag(const char *argument, RunOptions *options)
{
    struct Flag {
        const char *name;
        bool RunOptions::*field;
    };
    static const Flag flags[] = {
        {"-q", &RunOptions::quiet},     {"-p", &RunOptions::patch},
        {"--force", &RunOptions::force}, {"--help", &RunOptions::help},
        {"--version", &RunOptions::version}, {"-l", &RunOptions::list},
        {"--fast", &RunOptions::fast},   {"-e", &RunOptions::extension},
    };
    for (const Flag &flag : flags) {
        if (is(argument, flag.name)) {
            options->*flag.field = true;
            return true;
        }
    }
    return false;
}

} // namespace

// Each pass looks at the flags and -m, then -f, then -c, each test seeing the
// argument the previous one may have advanced to: "-m -f e.txt" takes "-f" as
// the -m value (which is refused later) and then also takes "-f e.txt". The
// value of -s is a file name and nothing else: the pass ends with it.
CommandLineStatus parse_command_line(int argc, char **argv, RunOptions *options,
                                     const char **problem)
{
    const char *bad_number = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (is(argv[i], "-s")) {
            // A name that is empty or looks like an option is a forgotten one.
            if (take_value(argc, &i) != 0 || argv[i][0] == '\0' || argv[i][0] == '-') {
                *problem = "-s";
                return command_line_missing_value;
            }
            options->save_name = argv[i];
            continue;
        }
        if (!set_flag(argv[i], options) && is(argv[i], "-m")) {
            if (take_value(argc, &i) != 0) {
                *problem = "-m";
                return command_line_missing_value;
            }
            if (parse_monitor_number(argv[i], &options->monitor) != 0 && bad_number == nullptr)
                bad_number = argv[i];
        }
        if (is(argv[i], "-f")) {
            if (take_value(argc, &i) != 0) {
                *problem = "-f";
                return command_line_missing_value;
            }
            options->file_name = argv[i];
            options->update = true;
        }
        if (is(argv[i], "-c")) {
            if (take_value(argc, &i) != 0) {
                *problem = "-c";
                return command_line_missing_value;
            }
            options->file_name = argv[i];
            options->compare = true;
        }
    }
    if (bad_number != nullptr) {
        *problem = bad_number;
        return command_line_bad_number;
    }
    return command_line_ok;
}
