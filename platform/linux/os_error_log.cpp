#include "os_error_log.h"

#include <cstring>

OsErrorLog::OsErrorLog(std::ostream &out) : out_(out) {}

void OsErrorLog::report(const std::string &subject, const std::string &reason)
{
    std::string line = subject + ": " + reason;
    if (line == last_)
        return;
    out_ << line << '\n' << std::flush;
    last_ = std::move(line);
}

void OsErrorLog::report_errno(const std::string &subject, int err)
{
    report(subject, std::strerror(err));
}
