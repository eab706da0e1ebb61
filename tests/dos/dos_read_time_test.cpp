// A read in DOSBox takes at least the 2,597 ms its waits add up to: the
// BIOS wait really waits. Measured as the difference between a session that
// reads and one that stops before the first wait; the figures are printed.
#include <gtest/gtest.h>

#include <cstdio>

#include "dos_session.h"

namespace {

constexpr double read_waits_s = default_read_wait_ms / 1000.0;

Bytes some_block()
{
    Bytes b(128, 0x5A);
    for (std::size_t i = 0; i < 8; ++i)
        b[i] = i == 0 || i == 7 ? 0x00 : 0xFF;
    return b;
}

TEST(DosReadTime, AReadTakesAtLeastItsWaits)
{
    DosSession without_read;
    const double baseline = without_read.run({{"NOREAD", some_block(), "-q -m 1", {"-q", "-m", "1"}}});
    ASSERT_GE(baseline, 0.0) << without_read.dosbox_output;
    DosSession with_read;
    const DosCase read{"READ", some_block(), "-q", {"-q"}};
    const double session = with_read.run({read});
    ASSERT_GE(session, 0.0) << with_read.dosbox_output;
    std::printf("DOSBox session without a read %.2f s, with one read %.2f s: the read %.2f s "
                "(its waits %.3f s)\n",
                baseline, session, session - baseline, read_waits_s);
    EXPECT_EQ(with_read.outcome(read).out,
              "no input file specified - no update check performed\r\n");
    EXPECT_GE(session - baseline, read_waits_s);
}

} // namespace
