// A read in DOSBox takes at least the 2,597 ms its waits add up to: the
// BIOS wait really waits, and so does the interval timer when the BIOS wait
// fails. Measured as the difference between a session that reads and one
// that stops before the first wait; the figures are printed.
#include <gtest/gtest.h>

#include <cstdio>

#include "dos_session.h"
#include "dos_suite.h"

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
    EXPECT_EQ(with_read.outcome(read).out, "no input file specified - no update check performed\r\n");
    EXPECT_GE(session - baseline, read_waits_s);
}

} // namespace

namespace {

// The same with the BIOS wait failing (DOSTEST F makes int 15h AH=86h
// answer with the carry flag): the waits are made on the interval timer,
// and an update's writes still get their write cycles.
DosCase with_failing_wait(DosCase c)
{
    c.before = "DOSTEST F > " + c.name + ".F\r\n";
    return c;
}

// The reads' waits are all but the whole read here: the baseline is the
// quicker of two sessions, so that a slow start of DOSBox does not hide them.
TEST(DosFailingWait, AReadStillTakesAtLeastItsWaits)
{
    double baseline = -1.0;
    for (int i = 0; i < 2; ++i) {
        DosSession without_read;
        const double s = without_read.run({with_failing_wait({"NOREAD", some_block(), "-q -m 1", {}})});
        ASSERT_GE(s, 0.0) << without_read.dosbox_output;
        baseline = baseline < 0.0 || s < baseline ? s : baseline;
    }
    DosSession with_read;
    const DosCase read = with_failing_wait({"READ", some_block(), "-q", {}});
    const double session = with_read.run({read});
    ASSERT_GE(session, 0.0) << with_read.dosbox_output;
    std::printf("int 15h AH=86h failing: DOSBox session without a read %.2f s, with one read %.2f s: "
                "the read %.2f s (its waits %.3f s)\n",
                baseline, session, session - baseline, read_waits_s);
    EXPECT_EQ(with_read.read_file("READ.F"), "DOSTEST: int 15h AH=86h fails from now on\r\n");
    EXPECT_EQ(with_read.outcome(read).out, "no input file specified - no update check performed\r\n");
    EXPECT_EQ(with_read.outcome(read).status, 0);
    EXPECT_GE(session - baseline, read_waits_s);
}

TEST(DosFailingWait, AnUpdateStillWaitsForEachWriteCycle)
{
    const Bytes block = edid_block(0);
    const Bytes before = headerless(block);
    DosSession session;
    session.write_file("GOOD.TXT", hex_text(block) + "\r\n");
    const DosCase update = with_failing_wait({"UPDATE", before, "-q -f GOOD.TXT", {}});
    ASSERT_GE(session.run({update}), 0.0) << session.dosbox_output;
    const DosOutcome o = session.outcome(update);
    EXPECT_EQ(o.out, "Update successful\r\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.eeprom, block);
}

} // namespace
