// The time the device models run on: the machine's clock, a virtual one, or
// a DOS interval timer.
#pragma once

#include <cstdint>

// A source of microseconds since some fixed moment.
class MicrosecondClock {
public:
    virtual ~MicrosecondClock() = default;
    virtual std::uint64_t now_us() const = 0;
};
