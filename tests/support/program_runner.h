// Runs an executable to its end and captures what it printed.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ProgramResult {
    std::string out;
    std::string err;
    int status = -1; // exit status, or -1 when it did not exit normally
    int signal = 0;  // the signal that ended it, if any
};

struct ProgramRun {
    std::string executable;
    std::vector<std::string> args;
    // Set in the child's environment (an empty value unsets the variable).
    std::vector<std::pair<std::string, std::string>> env;
    std::string cwd; // empty: the current folder
};

ProgramResult run_program(const ProgramRun &run);
