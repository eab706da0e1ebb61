// The fast bus: the same line calls through the service, but the EEPROM's
// write cycle found by acknowledge polling. The fake kernel here is an EEPROM
// that ignores its address for 5 ms after each byte it stores, on a clock
// that moves only when the poller pauses.
#include <cerrno>
#include <cstdint>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "edid_commands.h"
#include "fake_kernel.h"
#include "service_on_fake_kernel.h"
#include "linux_sci_service.h"
#include "sci_bus.h"
#include "test_seam.h"

namespace {

class FakePollClock : public PollClock {
public:
    std::int64_t now = 0;
    std::int64_t now_us() override { return now; }
    void pause_us(unsigned us) override { now += us; }
};

class FastBus : public ::testing::Test, protected ServiceOnFakeKernel {
protected:
    FastBus() : ServiceOnFakeKernel(ConnectorList{{{"card0-VGA-1", 0, 3}}, 0}) {}

    FakePollClock clock;
    std::int64_t write_cycle_us = 5000;
    std::int64_t busy_until = 0;

    void SetUp() override
    {
        seam_service = &service;
        kernel.fail_with = [this](const std::string &transfer) {
            if (transfer == "receive")
                return clock.now < busy_until ? ENXIO : 0;
            if (transfer.rfind("write", 0) == 0)
                busy_until = clock.now + write_cycle_us;
            return 0;
        };
    }
    void TearDown() override { seam_service = nullptr; }

    void open()
    {
        ddc_port = 0;
        ASSERT_EQ(ddc_open_channel(0), 0);
        kernel.transfers.clear();
    }

    static std::string polled_write(int offset, int value, int failed_probes)
    {
        std::string text;
        for (int i = 0; i < failed_probes; ++i)
            text += "receive; ";
        char one[32];
        std::snprintf(one, sizeof one, "receive; write %02X %02X", offset, value);
        return text + one;
    }
};

}  // namespace

TEST_F(FastBus, EachByteAwaitsThePreviousWriteCycleByPolling)
{
    service.use_fast_bus(&clock);
    open();
    EXPECT_EQ(edid_patch_command(), 0);
    // The probe right after a write finds the part busy at 0, 1, 2, 3 and 4 ms.
    std::string expected = polled_write(0, 0x00, 0);
    for (int i = 1; i < 7; ++i)
        expected += "; " + polled_write(i, 0xFF, 5);
    expected += "; " + polled_write(7, 0x00, 5);
    EXPECT_EQ(kernel.log(), expected);
    EXPECT_EQ(err.str(), "") << "the refusals of a busy part are no failures";
    EXPECT_EQ(clock.now, 7 * 5000);
}

TEST_F(FastBus, ClosingAwaitsTheLastWriteCycle)
{
    service.use_fast_bus(&clock);
    open();
    ASSERT_EQ(edid_patch_command(), 0);
    kernel.transfers.clear();
    ddc_close_channel();
    EXPECT_EQ(kernel.log(), "receive; receive; receive; receive; receive; receive");
    EXPECT_EQ(clock.now, 8 * 5000);
    EXPECT_EQ(kernel.memory[7], 0x00);
}

TEST_F(FastBus, ClosingAfterAReadSendsNothingMore)
{
    service.use_fast_bus(&clock);
    open();
    EdidBlock block{};
    ASSERT_EQ(edid_read_command(&block), 0);
    kernel.transfers.clear();
    ddc_close_channel();
    EXPECT_EQ(kernel.log(), "");
}

TEST_F(FastBus, APartThatNeverAnswersIsGivenUpAfter25Ms)
{
    service.use_fast_bus(&clock);
    busy_until = 1'000'000;
    open();
    EdidBlock block{};
    testing::internal::CaptureStdout();
    EXPECT_EQ(edid_read_command(&block), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Tries at 0, 1, ... 25 ms: the last one begins when 25 ms have passed.
    std::string expected = "receive";
    for (int i = 1; i <= 25; ++i)
        expected += "; receive";
    EXPECT_EQ(kernel.log(), expected);
    EXPECT_EQ(clock.now, 25000);
    EXPECT_EQ(err.str(), "/dev/i2c-3: No such device or address\n") << "reported once";
}

TEST_F(FastBus, WithoutItABusyPartFailsAtOnce)
{
    open();
    EdidBlock block{};
    for (auto &entry : block.entries)
        entry = 0x42;
    EXPECT_EQ(edid_write_command(&block), 1) << "the test seam's waits do not pass";
    EXPECT_EQ(kernel.log(), "receive; write 00 42; receive");
    EXPECT_EQ(clock.now, 0);
    EXPECT_EQ(err.str(), "/dev/i2c-3: No such device or address\n");
}

// On a part that is never busy the fast bus sends the transfers of the paced
// one, transfer for transfer, apart from the probe that closes a write.
TEST_F(FastBus, APartThatIsNeverBusySeesTheSameTransfers)
{
    write_cycle_us = 0;
    std::string paced;
    for (const bool fast : {false, true}) {
        service.use_fast_bus(fast ? &clock : nullptr);
        kernel.memory.fill(0x33);
        open();
        EdidBlock block{};
        ASSERT_EQ(edid_read_command(&block), 0);
        for (int i = 0; i < edid_block_length; ++i)
            block.entries[i] = i ^ 0x5A;
        ASSERT_EQ(edid_write_command(&block), 0);
        ASSERT_EQ(edid_read_command(&block), 0);
        ASSERT_EQ(edid_patch_command(), 0);
        ddc_close_channel();
        if (!fast)
            paced = kernel.log();
        else
            EXPECT_EQ(kernel.log(), paced + "; receive");
    }
    EXPECT_EQ(clock.now, 0);
    EXPECT_EQ(err.str(), "");
}
