// The fast bus: the same line calls through the service, but the EEPROM's
// write cycle found by acknowledge polling. The fake kernel here is an EEPROM
// that acknowledges nothing for 5 ms after each write (a byte or a page),
// on a clock that moves only when the poller pauses.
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
        // A 24C02 storing bytes acknowledges nothing, its address included:
        // every transfer fails then, as the adapter reports a missing
        // acknowledge.
        kernel.fail_with = [this](const std::string &transfer) {
            if (clock.now < busy_until)
                return ENXIO;
            if (transfer.rfind("write", 0) == 0)
                busy_until = clock.now + write_cycle_us;
            return 0;
        };
    }
    void TearDown() override { seam_service = nullptr; }

    void open()
    {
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

} // namespace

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

// A read's first fetch answers for its addresses and a write's probe for
// its A0h: either is tried at 0, 1, ... 25 ms, the last try beginning when
// 25 ms have passed, and nothing is written.
TEST_F(FastBus, APartThatNeverAnswersIsGivenUpAfter25Ms)
{
    const struct {
        const char *name;
        int (*command)();
        const char *transfer;
    } runs[] = {
        {"read",
         [] {
             EdidBlock block{};
             return edid_read_command(&block);
         },
         "read 00"},
        {"patch", [] { return edid_patch_command(); }, "receive"},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        service.use_fast_bus(&clock);
        clock.now = 0;
        busy_until = 1'000'000;
        open();
        testing::internal::CaptureStdout();
        EXPECT_EQ(run.command(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        std::string expected = run.transfer;
        for (int i = 1; i <= 25; ++i)
            expected += std::string("; ") + run.transfer;
        EXPECT_EQ(kernel.log(), expected);
        EXPECT_EQ(clock.now, 25000);
        ddc_close_channel();
    }
    // The same line twice in a row is written once.
    EXPECT_EQ(err.str(), "/dev/i2c-3: No such device or address\n");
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

// On a part that is never busy, on an adapter of byte transfers, the fast
// bus writes what the paced one writes, each byte after its probe, and ends
// with a probe; a read leaves its addresses to its fetches, the priming
// byte's and the block's first, and makes no probe.
TEST_F(FastBus, APartThatIsNeverBusyIsWrittenAsPacedAndReadWithoutProbes)
{
    write_cycle_us = 0;
    std::string fetches = "read 00";
    for (int i = 0; i < edid_block_length; ++i) {
        char one[16];
        std::snprintf(one, sizeof one, "; read %02X", i);
        fetches += one;
    }
    std::string paced_writes;
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "paced");
        service.use_fast_bus(fast ? &clock : nullptr);
        kernel.memory.fill(0x33);
        open();
        EdidBlock block{};
        ASSERT_EQ(edid_read_command(&block), 0);
        if (fast) {
            EXPECT_EQ(kernel.log(), fetches);
        }
        for (int i = 0; i < edid_block_length; ++i)
            block.entries[i] = i ^ 0x5A;
        kernel.transfers.clear();
        ASSERT_EQ(edid_write_command(&block), 0);
        ASSERT_EQ(edid_patch_command(), 0);
        ddc_close_channel();
        if (!fast) {
            paced_writes = kernel.log();
        } else {
            EXPECT_EQ(kernel.log(), paced_writes + "; receive");
        }
        EXPECT_EQ(kernel.memory[8], 8 ^ 0x5A);
        EXPECT_EQ(kernel.memory[0], 0x00);
    }
    EXPECT_EQ(clock.now, 0);
    EXPECT_EQ(err.str(), "");
}

// Block transfers: the adapters that offer them, and a part whose page buffer
// may be smaller than the 8 bytes the transport writes at a time.
namespace {

struct BlockAdapter {
    const char *name;
    unsigned read_limit;
    unsigned write_limit;
    const char *read_transfers;      // a read of the block at 00h
    const char *extension_transfers; // a read of the block at 80h
};

const BlockAdapter block_adapters[] = {
    {"plain I2C", 256, 256, "read 00; read block 00 128", "read 80; read block 80 128"},
    {"SMBus I2C block", 32, 32,
     "read 00; read block 00 32; read block 20 32; read block 40 32; read block 60 32",
     "read 80; read block 80 32; read block A0 32; read block C0 32; read block E0 32"},
};

void PrintTo(const BlockAdapter &adapter, std::ostream *out)
{
    *out << adapter.name;
}

class BlockBus : public FastBus, public ::testing::WithParamInterface<BlockAdapter> {
protected:
    void SetUp() override
    {
        FastBus::SetUp();
        kernel.block_read_limit = GetParam().read_limit;
        kernel.block_write_limit = GetParam().write_limit;
        for (unsigned i = 0; i < kernel.memory.size(); ++i)
            kernel.memory[i] = static_cast<std::uint8_t>(i * 7 + 3);
        service.use_fast_bus(&clock);
        open();
    }

    static EdidBlock pattern(int seed)
    {
        EdidBlock block{};
        for (int i = 0; i < edid_block_length; ++i)
            block.entries[i] = (i * 13 + seed) & 0xFF;
        return block;
    }

    // The write transfers of the log, in order.
    std::string writes() const
    {
        std::string text;
        for (const auto &t : kernel.transfers)
            if (t.rfind("write", 0) == 0)
                text += (text.empty() ? "" : "; ") + t;
        return text;
    }

    static std::string pages(unsigned first, unsigned count)
    {
        std::string text;
        for (unsigned p = 0; p < count; ++p) {
            char one[32];
            std::snprintf(one, sizeof one, "%swrite block %02X 8", p == 0 ? "" : "; ", first + p * 8);
            text += one;
        }
        return text;
    }

    void expect_block(const EdidBlock &block, unsigned at)
    {
        for (unsigned i = 0; i < unsigned(edid_block_length); ++i)
            ASSERT_EQ(kernel.memory[at + i], block.entries[i]) << "offset " << at + i;
    }
};

} // namespace

TEST_P(BlockBus, ReadsEachBlockInTheFewestTransfers)
{
    EdidBlock block{};
    ASSERT_EQ(edid_read_command(&block), 0);
    EXPECT_EQ(kernel.log(), GetParam().read_transfers);
    expect_block(block, 0);
    kernel.transfers.clear();
    ASSERT_EQ(edid_read_block_at(&block, 0x80), 0);
    EXPECT_EQ(kernel.log(), GetParam().extension_transfers);
    expect_block(block, 0x80);
    EXPECT_EQ(err.str(), "");
}

TEST_P(BlockBus, WritesAlignedPagesEachAwaitedByPolling)
{
    const EdidBlock block = pattern(1);
    ASSERT_EQ(edid_write_command(&block), 0);
    EXPECT_EQ(writes(), pages(0, 16));
    // One probe per byte, and the first byte of each later page finds the
    // part busy at 0, 1, 2, 3 and 4 ms.
    EXPECT_EQ(kernel.transfers.size(), 128u + 16u + 15u * 5u);
    EXPECT_EQ(clock.now, 15 * 5000);
    expect_block(block, 0);
    EXPECT_EQ(err.str(), "");
}

TEST_P(BlockBus, TheReadBackFindsThePagesWrittenAndReadsThePartAgain)
{
    const EdidBlock block = pattern(2);
    ASSERT_EQ(edid_write_block_at(&block, 0x80), 0);
    kernel.transfers.clear();
    EdidBlock back{};
    ASSERT_EQ(edid_read_block_at(&back, 0x80), 0);
    EXPECT_EQ(writes(), "") << "the pages held";
    expect_block(back, 0x80);
    // The priming transaction's A0h awaits the last page by probing, the block
    // is read back, then the master's reads go on as on a block not written.
    const std::string check = GetParam().read_limit == 256
                                  ? "read block 80 128"
                                  : "read block 80 32; read block A0 32; read block C0 32; read block E0 32";
    const std::string read = GetParam().extension_transfers;
    EXPECT_EQ(kernel.log(), "receive; receive; receive; receive; receive; receive; " + check + "; " + read);
}

TEST_P(BlockBus, APartWithAFourBytePageBufferIsWrittenAgainByteByByte)
{
    kernel.page_buffer = 4;
    const EdidBlock block = pattern(3);
    ASSERT_EQ(edid_write_command(&block), 0);
    EXPECT_NE(kernel.memory[4], block.entries[4]) << "each page's second half wrapped onto its first";
    kernel.transfers.clear();
    EdidBlock back{};
    ASSERT_EQ(edid_read_command(&back), 0);
    std::string rewritten;
    for (int i = 0; i < edid_block_length; ++i) {
        char one[32];
        std::snprintf(one, sizeof one, "%swrite %02X %02X", i == 0 ? "" : "; ", i, block.entries[i]);
        rewritten += one;
    }
    EXPECT_EQ(writes(), rewritten);
    expect_block(block, 0);
    expect_block(back, 0);
    EXPECT_NE(kernel.log().find(GetParam().read_transfers), std::string::npos)
        << "the master's read is a read of the part after the second writing";
    EXPECT_EQ(err.str(), "");
}

TEST_P(BlockBus, AWriteProtectedPartKeepsItsBlockAndTheReadShowsIt)
{
    kernel.write_protect = true;
    const auto before = kernel.memory;
    const EdidBlock block = pattern(4);
    ASSERT_EQ(edid_write_command(&block), 0);
    EdidBlock back{};
    ASSERT_EQ(edid_read_command(&back), 0);
    EXPECT_EQ(kernel.memory, before);
    for (std::size_t i = 0; i < std::size_t(edid_block_length); ++i)
        ASSERT_EQ(back.entries[i], before[i]);
    EXPECT_EQ(err.str(), "");
}

TEST_P(BlockBus, AHeaderPatchIsOnePage)
{
    ASSERT_EQ(edid_patch_command(), 0);
    ddc_close_channel();
    EXPECT_EQ(writes(), "write block 00 8");
    for (std::size_t i = 0; i < std::size_t(edid_header_length); ++i)
        EXPECT_EQ(kernel.memory[i], edid_header[i]);
    EXPECT_EQ(kernel.log().substr(kernel.log().size() - 9), "; receive") << "closing awaited the page";
}

TEST_P(BlockBus, AFailedPageWriteFailsItsLastByte)
{
    kernel.fail_with = [](const std::string &transfer) { return transfer == "write block 08 8" ? EIO : 0; };
    int written = 0;
    static int *progress_count = nullptr;
    progress_count = &written;
    const EdidBlock block = pattern(5);
    EXPECT_EQ(edid_write_command(&block, [](int n) { *progress_count = n; }), 1);
    EXPECT_EQ(written, 15) << "bytes 0 to 14 were acknowledged";
    EXPECT_EQ(writes(), "write block 00 8; write block 08 8");
    EXPECT_EQ(err.str(), "/dev/i2c-3: Input/output error\n");
}

TEST_P(BlockBus, AFailedBlockReadFailsTheByte)
{
    kernel.fail_with = [](const std::string &transfer) {
        return transfer.rfind("read block", 0) == 0 ? EIO : 0;
    };
    EdidBlock block{};
    EXPECT_EQ(edid_read_command(&block), 1);
    EXPECT_EQ(err.str(), "/dev/i2c-3: Input/output error\n");
}

INSTANTIATE_TEST_SUITE_P(Adapters, BlockBus, ::testing::ValuesIn(block_adapters),
                         [](const ::testing::TestParamInfo<BlockAdapter> &adapter) {
                             std::string name = adapter.param.name;
                             for (auto &c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });
