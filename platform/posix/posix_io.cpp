/*
 * Wraps write() and flock() in loops that start again when a signal interrupts them.
 */
#include "posix_io.h"

#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

int posix_write_all(int fd, const std::uint8_t *bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // write() sets no errno when it returns 0, so one is supplied here; going round again
        // could loop for ever.
        if (n == 0) {
            errno = EIO;
            return -1;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return 0;
}

int posix_lock_now(int fd)
{
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result;
}
