// Time as the virtual display sees it: either the machine's monotonic clock
// or a counter that only waits and serial control calls advance.
#pragma once

#include <cstdint>

#include "microsecond_clock.h"

class SimClock final : public MicrosecondClock {
public:
    enum class Kind { real, simulated };

    SimClock() { reset(Kind::real, 10); }
    SimClock(Kind kind, std::uint32_t call_us) { reset(kind, call_us); }

    // Restarts the clock at 0 with the given kind and cost of one call.
    void reset(Kind kind, std::uint32_t call_us);

    Kind kind() const { return kind_; }

    // Microseconds since the last reset.
    std::uint64_t now_us() const override;

    // One serial control call has been made: a simulated clock moves on by
    // the call's cost; the real one moves on by itself.
    void on_call()
    {
        if (kind_ == Kind::simulated)
            counter_us_ += call_us_;
    }

    // Waits n milliseconds: blocks on the real clock, advances the counter
    // on the simulated one.
    void wait_ms(unsigned n);

private:
    Kind kind_ = Kind::real;
    std::uint32_t call_us_ = 10;
    std::uint64_t counter_us_ = 0;
    std::uint64_t epoch_us_ = 0;
};
