// The real-clock wait blocks for at least the time asked, signals or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <sys/time.h>
#include <vector>

#include "real_wait.h"

namespace {

double now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

volatile std::sig_atomic_t signals_seen = 0;

void count_signal(int)
{
    signals_seen = signals_seen + 1;
}

TEST(RealWait, BlocksForAtLeastTheTimeAsked)
{
    for (unsigned n : {1u, 10u, 50u}) {
        for (int i = 0; i < 5; ++i) {
            const double start = now_ms();
            real_wait_ms(n);
            EXPECT_GE(now_ms() - start, static_cast<double>(n)) << n << " ms";
        }
    }
}

// A handler installed without SA_RESTART makes the sleep return early with
// EINTR; the wait must still last its whole time.
TEST(RealWait, ASignalDoesNotCutTheWaitShort)
{
    struct sigaction action {};
    struct sigaction before {};
    action.sa_handler = count_signal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &action, &before), 0);
    signals_seen = 0;
    itimerval every_3ms{};
    every_3ms.it_interval.tv_usec = 3000;
    every_3ms.it_value.tv_usec = 3000;
    setitimer(ITIMER_REAL, &every_3ms, nullptr);
    const double start = now_ms();
    real_wait_ms(40);
    const double waited = now_ms() - start;
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &before, nullptr);
    EXPECT_GE(waited, 40.0);
    EXPECT_GT(signals_seen, 0);
}

} // namespace

namespace {

// A clock that moves only when told to, or when slept on: each sleep wakes a
// little after the time asked, as a real one does.
class FakeWaitClock : public WaitClock {
public:
    std::int64_t now_ns() override { return now; }
    void sleep_until_ns(std::int64_t t) override
    {
        sleeps.push_back(t);
        now = std::max(now, t) + wake_lateness_ns;
    }

    static constexpr std::int64_t wake_lateness_ns = 7000;
    std::int64_t now = 5'000'000'000;
    std::vector<std::int64_t> sleeps;
};

constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t us = 1'000;

TEST(WaitDeadline, WaitsAddUpFromTheFirstAndBlockOnlyWhenTheDeadlineIsReached)
{
    FakeWaitClock clock;
    WaitDeadline deadline(clock);
    deadline.reach(); // no wait yet: nothing to block for
    clock.now += 300 * us;
    const std::int64_t first_wait = clock.now;
    for (unsigned n : {1u, 1u, 10u, 0u, 50u})
        deadline.add_ms(n);
    clock.now += 2 * ms; // the program's own work meanwhile
    EXPECT_TRUE(clock.sleeps.empty());
    deadline.reach();
    EXPECT_EQ(clock.sleeps, (std::vector<std::int64_t>{first_wait + 62 * ms}));
    EXPECT_GE(clock.now, first_wait + 62 * ms);
    deadline.reach(); // passed: no second sleep
    EXPECT_EQ(clock.sleeps.size(), 1u);
}

// A wait after a transfer counts from the transfer's end, however long the
// transfer took; a deadline the program's own work has passed blocks nothing.
TEST(WaitDeadline, WaitsAfterATransferCountFromItsEnd)
{
    FakeWaitClock clock;
    WaitDeadline deadline(clock);
    deadline.add_ms(5);
    deadline.reach();
    clock.now += 3 * ms; // a slow transfer
    const std::int64_t transfer_end = clock.now;
    deadline.transfer_ended();
    deadline.add_ms(1);
    deadline.reach();
    ASSERT_EQ(clock.sleeps.size(), 2u);
    EXPECT_EQ(clock.sleeps[1], transfer_end + 1 * ms);

    deadline.transfer_ended();
    deadline.add_ms(2);
    clock.now += 2 * ms + 1; // work that outlasts the wait
    deadline.reach();
    EXPECT_EQ(clock.sleeps.size(), 2u);
}

TEST(WaitDeadline, AWaitOfZeroStartsNoDeadline)
{
    FakeWaitClock clock;
    WaitDeadline deadline(clock);
    deadline.add_ms(0);
    clock.now += 10 * ms;
    deadline.add_ms(1);
    deadline.reach();
    // From the wait of 1 ms, not from the wait of 0 before the work.
    EXPECT_EQ(clock.sleeps, (std::vector<std::int64_t>{5'000'000'000 + 11 * ms}));
}

// The machine's clock: the deadline of a few waits is kept in real time.
TEST(WaitDeadline, OnTheMonotonicClockTheRunLastsItsWaits)
{
    WaitDeadline deadline(real_wait_clock());
    const double start = now_ms();
    for (int i = 0; i < 20; ++i)
        deadline.add_ms(1);
    deadline.reach();
    EXPECT_GE(now_ms() - start, 20.0);
}

} // namespace
