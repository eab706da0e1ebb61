// One run of a program as a child process, measured from outside it.
#pragma once

#include <string>
#include <vector>

struct RunFigures {
    double wall_ms = 0;
    double cpu_ms = 0;     // user and system time of the child
    long peak_kib = 0;     // the child's peak resident set
    int status = -1;       // exit status, -1 when it did not exit
    std::string last_line; // the last line it printed
};

// Runs path with args (argument 0 is path itself), standard input from
// /dev/null, and DDCEDID_DISPLAY unset so that the built-in display is used.
RunFigures measure_run(const std::string &path, const std::vector<std::string> &args);
