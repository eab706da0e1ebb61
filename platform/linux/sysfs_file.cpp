/*
 * Reads a small file into memory, up to a given size, and cuts the first line out of it for text.
 * An unreadable file and an empty one give the same empty result, so callers cannot tell them
 * apart.
 */
#include "sysfs_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::vector<std::uint8_t> read_small_file(const std::filesystem::path &file, std::size_t max)
{
    std::vector<std::uint8_t> bytes;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    std::uint8_t chunk[4096];
    while (bytes.size() < max) {
        // With a max of 5000, a first read that fills the chunk takes 4096 bytes, and the next
        // asks for 904.
        const std::size_t want = std::min(sizeof chunk, max - bytes.size());
        const ssize_t got = ::read(fd, chunk, want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            bytes.clear();
            break;
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    return bytes;
}

std::string read_first_line(const std::filesystem::path &file)
{
    // A sysfs attribute is one page at most.
    const std::vector<std::uint8_t> bytes = read_small_file(file, 4096);
    std::string line(bytes.begin(), bytes.end());
    const std::size_t end = line.find('\n');
    if (end != std::string::npos)
        line.erase(end);
    return line;
}
