// An output file written through a large buffer of its own, so that adding
// a line costs a copy and nothing more until the buffer fills.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class BufferedFile {
public:
    BufferedFile() = default;
    BufferedFile(const BufferedFile &) = delete;
    BufferedFile &operator=(const BufferedFile &) = delete;
    ~BufferedFile();

    // Creates or truncates the file. Returns an empty string, or the fault.
    std::string open(const std::string &path);

    void append(std::string_view text)
    {
        if (buffer_.size() + text.size() > capacity)
            flush();
        buffer_.insert(buffer_.end(), text.begin(), text.end());
    }

    // Writes out what is buffered; reports a failure once on standard error.
    void flush();
    // Flushes and closes the file. Returns 0, or 1 when anything written
    // since open was lost (its line is on standard error).
    int close();

private:
    void report_failure();

    static constexpr std::size_t capacity = 1 << 16;

    std::FILE *file_ = nullptr;
    std::string path_;
    std::vector<char> buffer_;
    bool failed_ = false;
};
