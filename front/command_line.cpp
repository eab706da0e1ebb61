#include "command_line.h"

#include <climits>
#include <cstdlib>
#include <cstring>

std::int32_t parse_monitor_number(const char *text)
{
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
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

} // namespace

// Each pass looks at -q/-p/-m, then -f, then -c, each test seeing the argument
// the previous one may have advanced to: "-m -f e.txt" sets monitor 0 from
// "-f" and then also takes "-f e.txt".
int parse_command_line(int argc, char **argv, RunOptions *options, const char **missing_value)
{
    for (int i = 1; i < argc; ++i) {
        if (is(argv[i], "-q")) {
            options->quiet = true;
        } else if (is(argv[i], "-p")) {
            options->patch = true;
        } else if (is(argv[i], "-m")) {
            if (take_value(argc, &i) != 0) {
                *missing_value = "-m";
                return 1;
            }
            options->monitor = parse_monitor_number(argv[i]);
        }
        if (is(argv[i], "-f")) {
            if (take_value(argc, &i) != 0) {
                *missing_value = "-f";
                return 1;
            }
            options->file_name = argv[i];
            options->update = true;
        }
        if (is(argv[i], "-c")) {
            if (take_value(argc, &i) != 0) {
                *missing_value = "-c";
                return 1;
            }
            options->file_name = argv[i];
            options->compare = true;
        }
    }
    return 0;
}
