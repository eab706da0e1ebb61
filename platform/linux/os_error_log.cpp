/*
 * Writes each report as one flushed line to the C++ stream or C file chosen at construction,
 * dropping a line equal to the last one written.
 */
#include "os_error_log.h"

#include <cstring>
#include <utility>

OsErrorLog::OsErrorLog(std::ostream &out, std::function<void()> before_line)
    : stream_(&out), before_line_(std::move(before_line))
{
}

OsErrorLog::OsErrorLog(std::FILE *out, std::function<void()> before_line)
    : file_(out), before_line_(std::move(before_line))
{
}

void OsErrorLog::report(const std::string &subject, const std::string &reason)
{
    std::string line = subject + ": " + reason;
    // Only neighbours are compared: A, A, B, A comes out as A, B, A. A dropped line does not run
    // before_line_ either.
    if (line == last_)
        return;
    if (before_line_)
        before_line_();
    if (stream_ != nullptr) {
        *stream_ << line << '\n' << std::flush;
    } else {
        std::fprintf(file_, "%s\n", line.c_str());
        std::fflush(file_);
    }
    last_ = std::move(line);
}

void OsErrorLog::report_errno(const std::string &subject, int err)
{
    report(subject, std::strerror(err));
}
