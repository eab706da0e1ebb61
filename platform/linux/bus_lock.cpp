/*
 * Tries the lock once and turns a failure into a printable reason.
 */
#include "bus_lock.h"

#include <cerrno>
#include <cstring>

#include "posix_io.h"

std::string lock_bus(int fd)
{
    if (posix_lock_now(fd) == 0)
        return {};
    if (errno == EWOULDBLOCK)
        return bus_in_use_reason;
    return std::strerror(errno);
}
