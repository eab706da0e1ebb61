#include "real_wait.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/prctl.h>

// A wait sleeps on the monotonic clock until a little before its deadline
// and finishes by reading the clock until the deadline has passed. A plain
// sleep to the deadline would overshoot every wait by the timer slack (50 us
// by default) plus the wake-up latency of the kernel; the bus waits are 1 ms
// and there are thousands of them in a run, so that adds up to several per
// cent. With a slack of 1 us the wake-up comes some 10 to 40 us after the
// requested time; the sleep is therefore aimed that much early, by a margin
// learnt from the wake-ups seen so far, and the rest (a few microseconds as
// a rule) is read off the clock. The margin never exceeds 50 us: where
// wake-ups come later than that (a virtual machine, a loaded system) the
// wait ends as late as the wake-up, as a plain sleep would, rather than
// spinning through a fifth of every millisecond.

namespace {

using nanoseconds = std::int64_t;

constexpr nanoseconds ns_per_ms = 1000000;
constexpr nanoseconds ns_per_s = 1000000000;
constexpr unsigned long timer_slack_ns = 1000;
constexpr nanoseconds min_margin_ns = 5000;
constexpr nanoseconds max_margin_ns = 50000;
// A wake-up later than this is a scheduling accident, not the timer's
// latency; it is learnt as if it were this late.
constexpr nanoseconds lateness_cap_ns = 200000;

nanoseconds now_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<nanoseconds>(now.tv_sec) * ns_per_s + now.tv_nsec;
}

timespec to_timespec(nanoseconds t)
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(t / ns_per_s);
    ts.tv_nsec = static_cast<long>(t % ns_per_s);
    return ts;
}

// How late the sleeps of this thread have woken: a running mean and mean
// deviation, each moving a sixteenth of the way to every new sample.
class WakeLatency {
public:
    nanoseconds margin() const { return std::clamp(mean_ + 2 * spread_, min_margin_ns, max_margin_ns); }

    void learn(nanoseconds lateness)
    {
        const nanoseconds sample = std::clamp(lateness, nanoseconds{0}, lateness_cap_ns);
        mean_ += (sample - mean_) / 16;
        const nanoseconds deviation = sample > mean_ ? sample - mean_ : mean_ - sample;
        spread_ += (deviation - spread_) / 16;
    }

private:
    nanoseconds mean_ = 20000;
    nanoseconds spread_ = 5000;
};

// The timer slack belongs to the thread; it is set once, before its first wait.
void use_small_timer_slack()
{
    thread_local bool set = false;
    if (set)
        return;
    prctl(PR_SET_TIMERSLACK, timer_slack_ns, 0UL, 0UL, 0UL);
    set = true;
}

// Sleeps until t; a signal only interrupts the sleep, which then goes on.
void sleep_until(nanoseconds t)
{
    const timespec target = to_timespec(t);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
    }
}

void finish_on_clock(nanoseconds deadline)
{
    while (now_ns() < deadline) {
    }
}

// Blocks until the monotonic clock reads at least deadline.
void wait_until(nanoseconds deadline)
{
    thread_local WakeLatency latency;
    use_small_timer_slack();
    const nanoseconds wake_target = deadline - latency.margin();
    if (now_ns() < wake_target) {
        sleep_until(wake_target);
        latency.learn(now_ns() - wake_target);
    }
    finish_on_clock(deadline);
}

// A run's deadline is reached once a transfer, not at every wait: a
// plain sleep to it, as precise as the timer slack and the wake-up allow, with
// no time spent reading the clock.
class MonotonicClock : public WaitClock {
public:
    std::int64_t now_ns() override { return ::now_ns(); }
    void sleep_until_ns(std::int64_t t) override
    {
        use_small_timer_slack();
        sleep_until(t);
    }
};

} // namespace

void real_wait_ms(unsigned n)
{
    if (n == 0)
        return;
    wait_until(now_ns() + static_cast<nanoseconds>(n) * ns_per_ms);
}

WaitClock &real_wait_clock()
{
    static MonotonicClock clock;
    return clock;
}

void WaitDeadline::add_ms(unsigned n)
{
    if (n == 0)
        return;
    if (!started_) {
        deadline_ns_ = clock_.now_ns();
        started_ = true;
    }
    deadline_ns_ += static_cast<nanoseconds>(n) * ns_per_ms;
}

void WaitDeadline::reach()
{
    if (started_ && clock_.now_ns() < deadline_ns_)
        clock_.sleep_until_ns(deadline_ns_);
}

void WaitDeadline::transfer_ended()
{
    if (started_)
        deadline_ns_ = std::max(deadline_ns_, clock_.now_ns());
}
