// The sweep's workers: faults, crashes and hangs are reported by position,
// and the positions after a dead worker's are still tried.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <unistd.h>

#include "parallel_sweep.h"

namespace {

TEST(ParallelSweep, ReportsFaultsCrashesAndHangsByPosition)
{
    // Each position writes a byte to this pipe, so the parent sees which ran.
    int tried[2];
    ASSERT_EQ(pipe(tried), 0);
    const auto job = [&](std::uint64_t k) -> std::string {
        const char c = static_cast<char>(k);
        (void)!write(tried[1], &c, 1);
        if (k == 3)
            return "three\nlines\nhere";
        if (k == 5)
            std::abort(); // AddressSanitizer leaves SIGABRT alone
        if (k == 7)
            pause();
        return {};
    };
    SweepOptions options;
    options.workers = 2;
    options.seconds_per_position = 1;
    const std::vector<PositionFault> faults = sweep_positions(1, 12, options, job);
    close(tried[1]);
    std::set<int> ran;
    char c = 0;
    while (read(tried[0], &c, 1) == 1)
        ran.insert(c);
    close(tried[0]);

    ASSERT_EQ(faults.size(), 3u);
    EXPECT_EQ(faults[0].position, 3u);
    EXPECT_EQ(faults[0].what, "three lines here");
    EXPECT_EQ(faults[1].position, 5u);
    EXPECT_EQ(faults[1].what, "the run crashed: Aborted");
    EXPECT_EQ(faults[2].position, 7u);
    EXPECT_EQ(faults[2].what, "the run did not end within 1 s");
    EXPECT_EQ(ran, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

} // namespace
