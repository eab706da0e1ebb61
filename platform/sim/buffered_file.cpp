/*
 * Gathers text in memory and writes it out when the buffer fills, on flush, or on close, which
 * open and the destructor also call.
 */
#include "buffered_file.h"

#include <cerrno>
#include <cstring>

#include "control_escape.h"

BufferedFile::~BufferedFile()
{
    close();
}

std::string BufferedFile::open(const std::string &path)
{
    // Closed before path_ and failed_ change, so a failure in the last flush is reported under the
    // old file's name.
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
        return "cannot write " + escape_controls(path) + ": " + std::strerror(errno);
    path_ = path;
    buffer_.reserve(capacity);
    failed_ = false;
    return {};
}

void BufferedFile::flush()
{
    if (file_ == nullptr || buffer_.empty())
        return;
    const bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size() &&
                    std::fflush(file_) == 0;
    // Cleared even after a failed write, so those bytes are not tried again.
    buffer_.clear();
    if (!ok)
        report_failure();
}

int BufferedFile::close()
{
    if (file_ == nullptr)
        return 0;
    flush();
    if (std::fclose(file_) != 0)
        report_failure();
    // A later close, such as the destructor's, then returns 0 at once.
    file_ = nullptr;
    return failed_ ? 1 : 0;
}

void BufferedFile::report_failure()
{
    if (failed_)
        return;
    failed_ = true;
    std::fprintf(stderr, "ddcedid-sim: cannot write %s: %s\n", escape_controls(path_).c_str(),
                 std::strerror(errno));
}
