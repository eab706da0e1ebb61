// The resident virtual display's own clock: the BIOS tick count (18.2 Hz)
// with the position of channel 0 of the PC's interval timer inside the tick,
// about 0.84 microseconds a count.
#pragma once

#include <cstdint>

#include "microsecond_clock.h"

class PitClock final : public MicrosecondClock {
public:
    // Sets channel 0 to mode 2 (rate generator) with its usual full count, so
    // that it counts down once per tick and its position can be read; the
    // tick rate stays as it was.
    static void start();

    std::uint64_t now_us() const override;

private:
    mutable std::uint64_t last_counts_ = 0;
};
