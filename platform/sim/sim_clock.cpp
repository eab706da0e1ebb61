/*
 * Supplies microseconds since the last reset, from the monotonic clock or from a counter.
 */
#include "sim_clock.h"

#include <ctime>

#include "real_wait.h"

namespace {

// Fractions of a microsecond are cut off: 3 s and 4567 ns give 3000004.
std::uint64_t monotonic_us()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

} // namespace

void SimClock::reset(Kind kind, std::uint32_t call_us)
{
    kind_ = kind;
    call_us_ = call_us;
    counter_us_ = 0;
    epoch_us_ = monotonic_us();
}

std::uint64_t SimClock::now_us() const
{
    if (kind_ == Kind::simulated)
        return counter_us_;
    return monotonic_us() - epoch_us_;
}

void SimClock::wait_ms(unsigned n)
{
    // Widened first, since 5000000 ms is 5000000000 us, more than 32 bits hold.
    if (kind_ == Kind::simulated)
        counter_us_ += static_cast<std::uint64_t>(n) * 1000u;
    else
        real_wait_ms(n);
}
