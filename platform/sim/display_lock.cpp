#include "display_lock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "control_escape.h"
#include "posix_io.h"

namespace {

// The regular file's number of names (hard links), or 0 when the path is
// not a regular file.
nlink_t regular_file_links(const std::string &path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return status.st_nlink;
}

std::string system_fault(const std::string &what, int error)
{
    return what + ": " + std::strerror(error);
}

} // namespace

std::string DisplayLock::take(const std::string &description)
{
    release();
    const nlink_t links = regular_file_links(description);
    if (links == 0)
        return {};
    // Each name would take a lock of its own, and the save, which renames a
    // new file over one name, would leave the others with the old contents.
    if (links > 1)
        return "the file has " + std::to_string(links) +
               " hard links: a save replaces it under one name only, parting them";
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(description, error);
    if (error)
        return {};
    const std::string lock_path = target.string() + ".lock";
    const std::string shown = "lock file " + escape_controls(lock_path);
    // Read-only is enough for flock; O_NOFOLLOW refuses a link left at the
    // name and O_NONBLOCK keeps a FIFO there from stalling the run.
    const int fd = ::open(lock_path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int open_error = errno;
        if (::access(target.parent_path().c_str(), W_OK) != 0)
            return {};
        return system_fault("cannot open the " + shown, open_error);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return shown + " is not a regular file";
    }
    if (posix_lock_now(fd) != 0) {
        const int lock_error = errno;
        ::close(fd);
        if (lock_error == EWOULDBLOCK)
            return "in use by another run (" + shown + ")";
        return system_fault("cannot lock the " + shown, lock_error);
    }
    fd_ = fd;
    return {};
}

void DisplayLock::release()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
}
