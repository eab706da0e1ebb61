/*
 * Sleeps to an absolute monotonic deadline, so a sleep resumed after a signal does not lengthen
 * the wait.
 */
#include "real_wait.h"

#include <cerrno>
#include <ctime>

void real_wait_ms(unsigned n)
{
    if (n == 0)
        return;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(n / 1000);
    deadline.tv_nsec += static_cast<long>(n % 1000) * 1000000L;
    // One carry is enough, as both parts are below a second: 600 ms + 500 ms becomes 1 s and 100
    // ms.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}
