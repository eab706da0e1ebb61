// One line on standard error per failing operating-system call, naming what
// failed and the system's reason ("/dev/i2c-3: Permission denied").
// Standard output is never touched: it carries only the program's own report.
#pragma once

#include <ostream>
#include <string>

class OsErrorLog {
public:
    explicit OsErrorLog(std::ostream &out);

    // Writes "subject: reason". The same line twice in a row is written once,
    // so that a bus that fails every transfer does not flood the terminal.
    void report(const std::string &subject, const std::string &reason);

    // The reason is the system's text for errno value err.
    void report_errno(const std::string &subject, int err);

private:
    std::ostream &out_;
    std::string last_;
};
