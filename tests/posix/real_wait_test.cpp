// The real-clock wait blocks for at least the time asked, signals or not.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <sys/time.h>

#include "real_wait.h"

namespace {

double now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

volatile std::sig_atomic_t signals_seen = 0;

void count_signal(int) { signals_seen = signals_seen + 1; }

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
