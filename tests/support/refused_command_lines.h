// Command lines every program refuses before any serial control call, with
// what each prints after the usage text (which -q leaves out). The words name
// the files GOOD.TXT and OTHER.TXT (two clean EDID text files) and
// BACKUP.TXT (which must never come to exist); upper case, as DOS users
// type them.
#pragma once

#include <string>
#include <vector>

struct RefusedCommandLine {
    std::vector<std::string> args;
    std::string message;
};

const std::vector<RefusedCommandLine> &refused_command_lines();
