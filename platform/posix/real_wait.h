// Blocking on the machine's own clock.
#pragma once

#include <cstdint>

// Blocks for at least n milliseconds of real time, resuming after a signal;
// makes no call for 0.
void real_wait_ms(unsigned n);

// A clock to wait on, in nanoseconds: the machine's monotonic clock, or a
// test's own.
class WaitClock {
public:
    virtual ~WaitClock() = default;
    virtual std::int64_t now_ns() = 0;
    // Blocks until now_ns() reads at least t, resuming after a signal.
    virtual void sleep_until_ns(std::int64_t t) = 0;
};

// The monotonic clock, slept on as real_wait_ms sleeps.
WaitClock &real_wait_clock();

// The waits of a run kept as one deadline, for a bus on which nothing
// happens between the transfers the program makes (the kernel clocks each
// transfer itself): the waits add up, and the program blocks only when it is
// about to make its next transfer, or to let the bus go, until the deadline
// has passed. The deadline starts at the first wait and counts from the end
// of each transfer, so every transfer comes at least the sum of the waits
// since the previous one after it ends, and at least the sum of all the
// waits before it after the first.
class WaitDeadline {
public:
    explicit WaitDeadline(WaitClock &clock) : clock_(clock) {}

    // n milliseconds more to wait before the next transfer.
    void add_ms(unsigned n);
    // Blocks until the deadline has passed; returns at once when it has.
    void reach();
    // A transfer has just ended: the waits after it count from now.
    void transfer_ended();

private:
    WaitClock &clock_;
    bool started_ = false;
    std::int64_t deadline_ns_ = 0;
};
