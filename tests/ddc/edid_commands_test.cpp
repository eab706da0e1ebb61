// Reading a block beyond the EEPROM's first 256 bytes: the segment pointer at
// 60h is written first, and a display that does not acknowledge it is told
// apart from a line call that failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edid_commands.h"
#include "fake_platform.h"
#include "sci_bus.h"

namespace {

// The bytes the master writes, rebuilt from the SDA level at each rising
// SCL edge after a START: each START begins a new list, and a read address
// (bit 0 set) ends what the master writes in it.
std::vector<std::vector<int>> written_bytes()
{
    std::vector<std::vector<int>> transactions;
    int sda = 1;
    int scl = 1;
    int bits = 0;
    int value = 0;
    for (const FakeEvent &e : fake.events) {
        if (e.is_wait)
            continue;
        if (e.in.bx == 0x14) {
            if (scl == 1 && sda == 1 && e.in.dx == 0) {
                transactions.emplace_back();
                bits = 0;
                value = 0;
            }
            sda = e.in.dx;
        } else if (e.in.bx == 0x13) {
            const bool reading = !transactions.empty() && !transactions.back().empty() &&
                                 (transactions.back().front() & 1) != 0;
            if (scl == 0 && e.in.dx == 1 && !transactions.empty() && !reading) {
                // The ninth bit is the acknowledge slot.
                if (bits < 8)
                    value = (value << 1) | sda;
                if (++bits == 9) {
                    transactions.back().push_back(value);
                    bits = 0;
                    value = 0;
                }
            }
            scl = e.in.dx;
        }
    }
    return transactions;
}

// Every sample of SDA reads `level`; the k-th call (1-based) fails.
void answer_with(std::uint16_t level, int failing_call = 0)
{
    fake.answer = [level, failing_call, n = 0](SciRequest &regs) mutable {
        ++n;
        regs.ax = n == failing_call ? 0x014F : 0x004F;
        if (regs.bx == 0x16 && n != failing_call)
            regs.dx = level;
    };
}

class EdidCommands : public ::testing::Test {
protected:
    void SetUp() override { fake_reset(); }
    EdidBlock block{};
};

TEST_F(EdidCommands, ABlockBeyondTheSecondIsReadThroughItsSegment)
{
    answer_with(0); // every bit acknowledged, every byte read as 00h
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(edid_read_block(&block, 5), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // Priming, then the block: START 60h segment, START A0h word address,
    // START A1h; the bytes read are not written, so they do not show here.
    const std::vector<std::vector<int>> want = {{0x60, 2}, {0xA0, 0x80}, {0xA1},
                                                {0x60, 2}, {0xA0, 0x80}, {0xA1}};
    EXPECT_EQ(written_bytes(), want);
}

TEST_F(EdidCommands, TheFirstTwoBlocksNeverAddressTheSegmentPointer)
{
    for (int index : {0, 1}) {
        fake_reset();
        answer_with(0);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(edid_read_block(&block, index), 0);
        ::testing::internal::GetCapturedStdout();
        const int offset = index * 0x80;
        const std::vector<std::vector<int>> want = {{0xA0, offset}, {0xA1}, {0xA0, offset}, {0xA1}};
        EXPECT_EQ(written_bytes(), want) << index;
    }
}

// SDA left high at 60h's acknowledge: nothing answers there. The
// transaction ends with a STOP and nothing more is sent.
TEST_F(EdidCommands, ADisplayWithoutASegmentPointerIsToldApart)
{
    answer_with(1);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(edid_read_block(&block, 2), edid_no_segment_pointer);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // START 4, eight bits of 4, the acknowledge 5, STOP 4.
    EXPECT_EQ(fake_call_count(), 4 + 8 * 4 + 5 + 4);
    const std::string stop = "14:0 13:0 w1 13:1 w1 14:1 w1";
    const std::string trace = fake_trace();
    ASSERT_GE(trace.size(), stop.size());
    EXPECT_EQ(trace.substr(trace.size() - stop.size()), stop) << "it ends with a STOP";
}

// A call that fails anywhere in the address byte, its acknowledge or the
// STOP after a not-acknowledge is a failure, never "no segment pointer".
TEST_F(EdidCommands, AFailedCallIsNeverTakenForANotAcknowledge)
{
    for (int k = 1; k <= 45; ++k) {
        fake_reset();
        answer_with(1, k);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(edid_read_block(&block, 3), 1) << "call " << k;
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(fake_call_count(), k) << "the read ends at the failed call " << k;
    }
}

// Every call of a segment read, its priming transaction's one byte and the
// block's first byte among them: one that fails fails the read, and nothing
// more is sent. A byte fetched with a failed call is never taken for data.
TEST_F(EdidCommands, AFailedCallAnywhereInASegmentReadFailsIt)
{
    answer_with(0);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(edid_read_block(&block, 3), 0);
    ::testing::internal::GetCapturedStdout();
    const int calls = fake_call_count();
    // Each transaction: START, 60h, segment, START, A0h, 80h, START, A1h.
    constexpr int opening = 3 * 4 + 5 * 37;
    ASSERT_EQ(calls, 2 * (opening + 4) + 44 + 128 * 44);
    for (int k = 1; k <= calls; ++k) {
        fake_reset();
        answer_with(0, k);
        ::testing::internal::CaptureStdout();
        const int status = edid_read_block(&block, 3);
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, 1) << "call " << k;
        ASSERT_EQ(fake_call_count(), k) << "the read ends at the failed call " << k;
    }
}

} // namespace
