#include "bus_lock.h"

#include <cerrno>
#include <cstring>

#include <sys/file.h>

std::string lock_bus(int fd)
{
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return {};
    if (errno == EWOULDBLOCK)
        return bus_in_use_reason;
    return std::strerror(errno);
}
