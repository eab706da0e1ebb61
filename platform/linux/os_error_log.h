// One line on standard error per failing operating-system call, naming what
// failed and the system's reason ("/dev/i2c-3: Permission denied").
// Standard output is never touched: it carries only the program's own report.
#pragma once

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

class OsErrorLog {
public:
    // before_line, when given, runs before each line is written (to clear a
    // progress count standing on the same terminal, say).
    explicit OsErrorLog(std::ostream &out, std::function<void()> before_line = {});
    // The program's own log writes to a C stream (standard error), so that
    // no C++ stream is set up at its start.
    explicit OsErrorLog(std::FILE *out, std::function<void()> before_line = {});

    // Writes "subject: reason". The same line twice in a row is written once,
    // so that a bus that fails every transfer does not flood the terminal.
    void report(const std::string &subject, const std::string &reason);

    // The reason is the system's text for errno value err.
    void report_errno(const std::string &subject, int err);

private:
    std::ostream *stream_ = nullptr;
    std::FILE *file_ = nullptr;
    std::function<void()> before_line_;
    std::string last_;
};
