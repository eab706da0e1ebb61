#include "buffered_file.h"

#include <cerrno>
#include <cstring>

BufferedFile::~BufferedFile() { close(); }

std::string BufferedFile::open(const std::string &path)
{
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
        return std::string("cannot write ") + path + ": " + std::strerror(errno);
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
    buffer_.clear();
    if (!ok && !failed_) {
        failed_ = true;
        std::fprintf(stderr, "ddcedid-sim: cannot write %s: %s\n", path_.c_str(), std::strerror(errno));
    }
}

void BufferedFile::close()
{
    if (file_ == nullptr)
        return;
    flush();
    std::fclose(file_);
    file_ = nullptr;
}
