/*
 * Exercises the DDC bus functions against a fake service that records each register call and each
 * wait as an event. A test may install an answer function that plays the service and writes result
 * registers. It then runs a bus function and compares the status, the printed text, the call count
 * and the recorded trace. The recording, the answer function and the pacing switch are global
 * state shared by the tests. For that reason the fixture restores them around each test, and loops
 * over cases reset the fake again before each run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "sci_bus.h"

namespace {

// The pacing switch is set apart from fake_reset(), so both are put back before a test. TearDown
// turns pacing on again because a test may end with it off.
class SciBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_reset();
        ddc_pace_lines(true);
    }
    void TearDown() override { ddc_pace_lines(true); }
};

// A service that reports both lines under its control (BL 0Fh, DX 3), takes
// every call and samples SDA high.
void answer_as_a_capable_service(SciRequest &regs)
{
    // BX carries the subfunction in and the report out. Once 10h has been answered, BX holds 0Fh,
    // so the check for 16h below cannot match the same call.
    if (regs.bx == 0x10) {
        regs.bx = 0x000F;
        regs.dx = 0x0003;
    }
    if (regs.bx == 0x16)
        regs.dx = 1;
    regs.ax = 0x004F;
}

// Makes the k-th call (1-based) from now fail; every other call succeeds and
// a sample of SDA reads `level`.
void fail_call(int k, std::uint16_t level = 0)
{
    // The counter lives inside the lambda, so each fail_call() counts from 1 again. With k 0 the
    // comparison never matches, which is how tests ask for a service that only supplies a level
    // and has no failing call.
    fake.answer = [k, level, n = 0](SciRequest &regs) mutable {
        ++n;
        if (n == k) {
            // 014Fh is the answer the bus code takes as a failure and 004Fh the one it takes as
            // success. DX is left as the caller passed it, so a failed sample delivers no level.
            regs.ax = 0x014F;
            return;
        }
        if (regs.bx == 0x16)
            regs.dx = level;
        regs.ax = 0x004F;
    };
}

// One bus function with the exact cost of a successful run. A null trace means the sequence is too
// long to spell out, and then only the number of calls and the sum of the waits are checked.
struct ElementCase {
    const char *name;
    std::function<int()> run;
    const char *trace; // subfunction:DX for calls, wN for waits
    int calls;
    unsigned wait;
};

// The byte totals follow from the bit rows. Writing a byte is eight written bits of 4 calls plus
// one read bit of 5 for the acknowledge, 8 * 4 + 5 = 37. Reading one is eight read bits plus one
// written bit, 8 * 5 + 4 = 44. Both take nine bits with 2 of waiting each, hence 18.
std::vector<ElementCase> element_cases()
{
    return {
        {"write bit 1", [] { return ddc_write_bit(1); }, "14:1 13:1 w1 13:0 14:0 w1", 4, 2},
        {"write bit 0", [] { return ddc_write_bit(0); }, "14:0 13:1 w1 13:0 14:0 w1", 4, 2},
        {"write bit 40h", [] { return ddc_write_bit(0x40); }, "14:1 13:1 w1 13:0 14:0 w1", 4, 2},
        {"read bit", [] { return ddc_read_bit(); }, "14:1 13:1 w1 16:0 13:0 14:0 w1", 5, 2},
        {"start", [] { return ddc_start_bit(); }, "w1 14:1 w1 13:1 w10 14:0 w1 13:0 w1", 4, 14},
        {"stop", [] { return ddc_stop_bit(); }, "14:0 13:0 w1 13:1 w1 14:1 w1", 4, 3},
        {"write byte", [] { return ddc_write_byte(0xA0); }, nullptr, 37, 18},
        {"read byte", [] { return ddc_read_byte(0); }, nullptr, 44, 18},
    };
}

// The line calls of a trace, its waits left out.
std::string calls_only(const std::string &trace)
{
    // Splits at single spaces and keeps the tokens that do not begin with w: "14:1 13:1 w1 13:0"
    // becomes "14:1 13:1 13:0", with no space at either end, so two results can be compared
    // directly.
    std::string calls;
    std::size_t at = 0;
    while (at < trace.size()) {
        std::size_t end = trace.find(' ', at);
        // The last token has no space after it. Its end becomes the size, and the step past it
        // then ends the loop.
        if (end == std::string::npos)
            end = trace.size();
        if (trace[at] != 'w')
            calls += (calls.empty() ? "" : " ") + trace.substr(at, end - at);
        at = end + 1;
    }
    return calls;
}

// Every element is expected to return 0 under the fake's own answer, where SDA samples as 0. For
// the written byte that 0 is the acknowledge; for the read bit and the read byte it is the data.
TEST_F(SciBus, EachElementMakesItsCallsAndWaitsInOrder)
{
    for (const ElementCase &c : element_cases()) {
        fake_reset();
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(c.run(), 0) << c.name;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.name;
        // The rows for whole bytes have no trace, and a string must not be compared with a null
        // pointer.
        if (c.trace != nullptr) {
            EXPECT_EQ(fake_trace(), c.trace) << c.name;
        }
        EXPECT_EQ(fake_call_count(), c.calls) << c.name;
        EXPECT_EQ(fake_wait_total(), c.wait) << c.name;
    }
}

// On a fast bus: the same calls in the same order, each with its levels,
// and not one wait.
TEST_F(SciBus, UnpacedElementsMakeTheSameCallsWithoutAWait)
{
    for (const ElementCase &c : element_cases()) {
        fake_reset();
        // The pass before left pacing off, so it has to be turned on again before the reference
        // run.
        ddc_pace_lines(true);
        EXPECT_EQ(c.run(), 0) << c.name;
        // The reference is recorded here and not taken from the table, so the two byte functions,
        // which have no trace there, are compared call by call as well.
        const std::string paced = calls_only(fake_trace());
        fake_reset();
        ddc_pace_lines(false);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(c.run(), 0) << c.name;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_EQ(fake_trace(), paced) << c.name;
        EXPECT_EQ(fake_call_count(), c.calls) << c.name;
        EXPECT_EQ(fake_wait_total(), 0u) << c.name;
    }
}

TEST_F(SciBus, WriteByteSendsMostSignificantBitFirstThenReadsTheAcknowledge)
{
    ddc_write_byte(0x1A5); // only the low 8 bits: 1010 0101
    // The level set on SDA just before each rising clock edge is the bit.
    std::string bits;
    // Points into fake.events, which stays valid because no bus function runs while the loop reads
    // the events.
    const FakeEvent *last_sda = nullptr;
    for (const FakeEvent &e : fake.events) {
        if (e.is_wait)
            continue;
        if (e.in.bx == 0x14)
            last_sda = &e;
        // Subfunction 13h with DX 1 raises SCL. Nine rising edges are expected, so the string gets
        // nine characters, the last one from the read bit that fetches the acknowledge.
        if (e.in.bx == 0x13 && e.in.dx == 1 && last_sda != nullptr)
            bits += last_sda->in.dx != 0 ? '1' : '0';
    }
    EXPECT_EQ(bits, "101001011"); // eight data bits, then SDA released for the acknowledge
    EXPECT_EQ(fake.events.back().is_wait, true);
}

TEST_F(SciBus, CallsPassThePortInCxAndTheImageCarriesRegistersBetweenCalls)
{
    fake.answer = answer_as_a_capable_service;
    ASSERT_EQ(ddc_open_channel(2), 0);
    ddc_close_channel();
    // Five calls belong to the open (10h, 11h, 13h, 14h, 16h) and three to the close (13h, 14h,
    // 12h).
    ASSERT_EQ(fake_call_count(), 8);
    const FakeEvent &query = fake.events[0];
    EXPECT_EQ(query.in.ax, 0x4F15);
    EXPECT_EQ(query.in.bx, 0x0010);
    EXPECT_EQ(query.in.cx, 0); // the capability query's image starts zeroed
    EXPECT_EQ(query.in.dx, 0);
    // The trace below shows this call as 11:3. The 3 is the DX the capability answer left behind,
    // which proves that the same register image is passed on from call to call.
    const FakeEvent &begin = fake.events[1];
    EXPECT_EQ(begin.in.bx, 0x0011);
    EXPECT_EQ(begin.in.cx, 2);
    // After the last wait of the open, SDA is sampled once (DX 0 passed in).
    EXPECT_EQ(fake_trace(), "10:0 11:3 w1 13:1 w1 14:1 w1 16:0 13:1 w1 14:1 w1 12:1");
    const FakeEvent &end = fake.events.back();
    EXPECT_EQ(end.in.bx, 0x0012);
    EXPECT_EQ(end.in.cx, 2);
    EXPECT_EQ(end.in.dx, 1); // still the level of the call before
    // The query is exempt because its image starts zeroed. AX and CX must be right in all the
    // others, although each answer overwrites AX with its status.
    for (const FakeEvent &e : fake.events) {
        if (!e.is_wait && e.in.bx != 0x10) {
            EXPECT_EQ(e.in.ax, 0x4F15);
            EXPECT_EQ(e.in.cx, 2);
        }
    }
}

// One open: what the service reports, which call fails, and the status and exact text expected.
// Calls are counted from 1 with the query as the first, so failing_call is also the number of
// calls that may have been made by then.
struct OpenCase {
    const char *name;
    std::int32_t output;
    bool query_fails;
    std::uint16_t bl;
    std::uint16_t dx;
    int failing_call; // 0 none, 2 begin control, 3 SCL, 4 SDA, 5 the sample of SDA
    int status;
    const char *out;
    std::uint16_t sda = 1; // the level the sample after the open reads
};

TEST_F(SciBus, OpenChecksTheCapabilityReportAndEachStep)
{
    // The monitor number may equal DX but not exceed it: 1 passes against DX 1 and 2 does not.
    // Monitor -1 must fail even against FFFFh, so it may not be cut to 16 bits before the
    // comparison. BL needs all four low bits: 0Fh and FFh pass, 07h and F0h do not.
    const OpenCase cases[] = {
        {"DX equal to the monitor", 1, false, 0x0F, 1, 0, 0, ""},
        {"DX one below", 2, false, 0x0F, 1, 0, 1, " monitor number requested is not available\n"},
        {"monitor -1", -1, false, 0x0F, 0xFFFF, 0, 1, " monitor number requested is not available\n"},
        {"largest", 0xFFFF, false, 0x0F, 0xFFFF, 0, 0, ""},
        {"BL FFh", 0, false, 0xFF, 0, 0, 0, ""},
        {"BL 07h", 0, false, 0x07, 1, 0, 1, " incorrect read/write capabilities reported\n"},
        {"BL F0h", 0, false, 0xF0, 1, 0, 1, " incorrect read/write capabilities reported\n"},
        {"monitor checked before BL", 3, false, 0x07, 1, 0, 1, " monitor number requested is not available\n"},
        {"query fails", 0, true, 0x0F, 1, 0, 1, "fatal error on request for capabilities\n"},
        {"begin control fails", 0, false, 0x0F, 1, 2, 1, "failure attempting to begin DDC control\n"},
        {"SCL fails", 0, false, 0x0F, 1, 3, 1, "failure attempting to set SCL hi on open\n"},
        {"SDA fails", 0, false, 0x0F, 1, 4, 1, "failure attempting to set SDA hi on open\n"},
        {"sampling SDA fails", 0, false, 0x0F, 1, 5, 1, "failure attempting to read SDA on open\n"},
        {"SDA held low", 0, false, 0x0F, 1, 0, 1, "DDC bus stuck: SDA held low\n", 0},
        {"SDA sampled as 2", 0, false, 0x0F, 1, 0, 0, "", 2},
    };
    for (const OpenCase &c : cases) {
        fake_reset();
        fake.answer = [&c, n = 0](SciRequest &regs) mutable {
            ++n;
            // The query is call 1 and has its own flag. A failing_call of 0 never matches, since
            // the counter is at least 1 here.
            if ((n == 1 && c.query_fails) || n == c.failing_call) {
                regs.ax = 0x014F;
                return;
            }
            if (regs.bx == 0x10) {
                regs.bx = c.bl;
                regs.dx = c.dx;
            }
            if (regs.bx == 0x16)
                regs.dx = c.sda;
            regs.ax = 0x004F;
        };
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(ddc_open_channel(c.output), c.status) << c.name;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out) << c.name;
        if (c.status == 0) {
            // The open's calls after the query and a bus element after it
            // pass the number the open checked as their port.
            ASSERT_EQ(ddc_stop_bit(), 0) << c.name;
            for (const FakeEvent &e : fake.events) {
                if (!e.is_wait && e.in.bx != 0x10) {
                    EXPECT_EQ(e.in.cx, static_cast<std::uint16_t>(c.output)) << c.name;
                }
            }
        }
        // The failing query keeps failing_call 0, so its row is judged by status and text only.
        if (c.failing_call != 0) {
            EXPECT_EQ(fake_call_count(), c.failing_call) << c.name << ": nothing after the failure";
        }
    }
}

// The first open stores port 2. The second asks for 5 while the service reports 3, and is refused.
// The close that follows shows which port is stored now, since its calls pass it in CX.
TEST_F(SciBus, AnOpenTheChecksRefuseLeavesThePort0)
{
    fake.answer = answer_as_a_capable_service;
    ASSERT_EQ(ddc_open_channel(2), 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ddc_open_channel(5), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), " monitor number requested is not available\n");
    // Drops the events of both opens, so that the three calls counted below are those of the
    // close.
    fake_reset();
    ddc_close_channel();
    ASSERT_EQ(fake_call_count(), 3);
    for (const FakeEvent &e : fake.events) {
        if (!e.is_wait) {
            EXPECT_EQ(e.in.cx, 0) << "output 2's port is gone";
        }
    }
}

// The query goes out with DX 0. If the service does not write DX, that 0 is the highest monitor
// number: 0 is accepted and 1 refused. Both opens share one capture, so the single message also
// shows that the first printed nothing.
TEST_F(SciBus, AServiceThatLeavesDxComparesAgainstTheDxPassedIn)
{
    fake.answer = [](SciRequest &regs) {
        if (regs.bx == 0x10)
            regs.bx = 0x0F; // DX untouched: it stays 0
        if (regs.bx == 0x16)
            regs.dx = 1;
        regs.ax = 0x004F;
    };
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ddc_open_channel(0), 0);
    EXPECT_EQ(ddc_open_channel(1), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), " monitor number requested is not available\n");
}

// The number of the failing call, counted from 1, and the text it must print. The same number is
// the expected call count, because nothing may follow the failure.
struct StepFailure {
    int call;
    const char *message;
};

TEST_F(SciBus, StartAndStopReportTheStepThatFailedAndStopThere)
{
    // The rows follow the order of the calls in a start: SDA high, SCL high, SDA low, SCL low.
    // Swapping two steps in the bus code would pair a call with the wrong message.
    const StepFailure start[] = {
        {1, "failure attempting to set SDA hi on start bit\n"},
        {2, "failure attempting to set SCL hi on start bit\n"},
        {3, "failure attempting to set SDA lo on start bit\n"},
        {4, "failure attempting to set SCL lo on start bit\n"},
    };
    const StepFailure stop[] = {
        {1, "failure attempting to set SDA lo on stop bit\n"},
        {2, "failure attempting to set SCL lo on stop bit\n"},
        {3, "failure attempting to set SCL hi on stop bit\n"},
        {4, "failure attempting to set SDA hi on stop bit\n"},
    };
    for (const auto &[call, message] : start) {
        fake_reset();
        fail_call(call);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(ddc_start_bit(), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), message);
        EXPECT_EQ(fake_call_count(), call);
    }
    for (const auto &[call, message] : stop) {
        fake_reset();
        fail_call(call);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(ddc_stop_bit(), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), message);
        EXPECT_EQ(fake_call_count(), call);
    }
}

// The two directions report differently: a written bit fails silently with 1, a read bit prints
// its message and gives 255.
TEST_F(SciBus, BitOperationsFailAsSpecified)
{
    for (int call = 1; call <= 4; ++call) {
        fake_reset();
        fail_call(call);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(ddc_write_bit(1), 1) << call;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << call;
        EXPECT_EQ(fake_call_count(), call);
    }
    // Read bit: every call, lowering SCL after the sample included, prints
    // and gives 255 at once.
    for (int call = 1; call <= 5; ++call) {
        fake_reset();
        // SDA reads 1 here, so when only the fifth call fails a good sample has already been
        // taken. The result must still be 255 and not that level.
        fail_call(call, 1);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(ddc_read_bit(), 255) << call;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "SDA read error\n") << call;
        EXPECT_EQ(fake_call_count(), call);
    }
}

TEST_F(SciBus, ReadBitReturnsTheSampledDxUnchanged)
{
    // The values above 1 show that the level is neither reduced to 0 or 1 nor cut to eight bits.
    for (int level : {0, 1, 2, 0x80, 0xFFFF}) {
        fake_reset();
        fail_call(0, static_cast<std::uint16_t>(level));
        EXPECT_EQ(ddc_read_bit(), level);
    }
}

TEST_F(SciBus, WriteByteReportsNoAcknowledgeAndStopsAtAFailedBit)
{
    fake_reset();
    fail_call(0, 1); // the slave leaves SDA high: no acknowledge
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ddc_write_byte(0xA0), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    fake_reset();
    // Two whole bits take 2 * 4 = 8 calls, so the ninth opens the third bit.
    fail_call(9); // first call of the third bit
    EXPECT_EQ(ddc_write_byte(0xA0), 1);
    EXPECT_EQ(fake_call_count(), 9) << "no further bits and no acknowledge read";

    fake_reset();
    // The eight data bits take 32 calls. The acknowledge then sets SDA, raises SCL and samples,
    // which makes the sample call 35.
    fail_call(35); // the acknowledge's sample
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ddc_write_byte(0xA0), 255);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "SDA read error\n");
}

TEST_F(SciBus, AFailedCallInsideAReadByteFailsTheByteAtOnce)
{
    // Each of the five calls of each bit, then each of the four of the
    // acknowledge: the byte fails there and nothing after it is sent.
    for (int call = 1; call <= 44; ++call) {
        fake_reset();
        fail_call(call);
        ::testing::internal::CaptureStdout();
        // Odd calls run with the last-byte flag set and even ones without it, so failures are
        // tried with both kinds of acknowledge.
        const int value = ddc_read_byte(call % 2);
        // Calls 1 to 40 are the eight read bits, which print on failure. Calls 41 to 44 write the
        // acknowledge, and a written bit fails without a message.
        const bool in_a_bit = call <= 40;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), in_a_bit ? "SDA read error\n" : "") << call;
        EXPECT_EQ(value, ddc_byte_failed) << call;
        EXPECT_EQ(fake_call_count(), call) << "no call after the failed one";
    }
}

TEST_F(SciBus, ReadByteAcknowledgesUnlessLast)
{
    fake_reset();
    fail_call(0, 1);
    EXPECT_EQ(ddc_read_byte(0), 0xFF);
    // The acknowledge is a written bit and leaves six events: SDA, SCL high, wait, SCL low, SDA
    // low, wait. The sixth from the end is therefore the call that sets its level.
    EXPECT_EQ(fake.events[fake.events.size() - 6].in.dx, 0) << "acknowledge drives SDA low";
    fake_reset();
    fail_call(0, 1);
    EXPECT_EQ(ddc_read_byte(1), 0xFF);
    EXPECT_EQ(fake.events[fake.events.size() - 6].in.dx, 1) << "not-acknowledge leaves SDA high";
}

} // namespace
