// Blocks beyond the first two, read through the E-DDC segment pointer: the
// program's line calls for a segment read (edid_read_block, and sequences of
// the same shape made here from the bus elements), through the service, the
// bus decoder and the transport, down to the plain I2C transfers of a fake
// kernel.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "edid_commands.h"
#include "fake_kernel.h"
#include "linux_sci_service.h"
#include "sci_bus.h"
#include "service_on_fake_kernel.h"
#include "smbus_transport.h"
#include "test_seam.h"

namespace {

constexpr int segment_pointer_byte = 0x60;
constexpr int block_bytes = 128;

// START, 60h, the segment, repeated START, A0h, the offset, repeated START,
// A1h: the master is then reading. The shape of the program's segment reads,
// for sequences it does not make itself (segment 0, a fetch that fails half
// way). 1 at the first element that fails, with no STOP.
int begin_segment_read(int segment, int offset)
{
    if (ddc_start_bit() != 0 || ddc_write_byte(segment_pointer_byte) != 0 || ddc_write_byte(segment) != 0 ||
        ddc_start_bit() != 0 || ddc_write_byte(0xA0) != 0 || ddc_write_byte(offset) != 0 ||
        ddc_start_bit() != 0 || ddc_write_byte(0xA1) != 0)
        return 1;
    return 0;
}

int read_and_stop(std::uint8_t *data, int count)
{
    for (int i = 0; i < count; ++i) {
        const int value = ddc_read_byte(i == count - 1 ? 1 : 0);
        if (value == ddc_byte_failed)
            return 1;
        data[i] = static_cast<std::uint8_t>(value);
    }
    return ddc_stop_bit();
}

std::string fetch(int segment, int offset, int count)
{
    char text[64];
    std::snprintf(text, sizeof text, "i2c [30 w %02X] [50 w %02X] [50 r %d]", segment, offset, count);
    return text;
}

// The transfers of the one-byte-a-fetch read of a segment's block.
std::string paced_transfers(int segment, int offset)
{
    std::string text = "i2c [30 w 00]; receive; receive; " + fetch(segment, offset, 1) +
                       "; i2c [30 w 00]; receive; receive";
    for (int i = 0; i < block_bytes; ++i)
        text += "; " + fetch(segment, offset + i, 1);
    return text;
}

// With the fast bus: the priming byte answers A1h (and A0h), and the block
// after it comes in one transfer.
std::string fast_transfers(int segment, int offset)
{
    return "i2c [30 w 00]; " + fetch(segment, offset, 1) + "; i2c [30 w 00]; " +
           fetch(segment, offset, block_bytes);
}

struct FakePollClock : PollClock {
    std::int64_t now = 0;
    std::int64_t now_us() override { return now; }
    void pause_us(unsigned us) override { now += us; }
};

// The display's EDID over 1024 bytes: segment 0 and two more.
void fill(FakeKernel &kernel)
{
    kernel.plain_i2c = true;
    kernel.block_read_limit = kernel.block_write_limit = 256;
    for (int i = 0; i < 256; ++i) {
        const auto at = static_cast<std::size_t>(i);
        kernel.memory[at] = static_cast<std::uint8_t>(i * 7 + 3);
        kernel.upper_segments[0][at] = static_cast<std::uint8_t>(i * 5 + 1);
        kernel.upper_segments[1][at] = static_cast<std::uint8_t>(i ^ 0xC3);
    }
}

const ConnectorList hdmi_output{{{"card0-HDMI-A-1", 0, 3}}, 0};

// Paced (false) or with the fast bus (true).
class SegmentRead : public ::testing::TestWithParam<bool>, protected ServiceOnFakeKernel {
protected:
    SegmentRead() : ServiceOnFakeKernel(hdmi_output) {}

    FakePollClock clock;

    void SetUp() override
    {
        seam_service = &service;
        fill(kernel);
    }
    void TearDown() override { seam_service = nullptr; }

    bool fast() const { return GetParam(); }

    void open()
    {
        service.use_fast_bus(fast() ? &clock : nullptr);
        ASSERT_EQ(ddc_open_channel(0), 0);
        kernel.transfers.clear();
    }

    // The plain I2C transfers of the log, in order.
    std::string plain_transfers() const
    {
        std::string text;
        for (const auto &t : kernel.transfers)
            if (t.rfind("i2c", 0) == 0)
                text += (text.empty() ? "" : "; ") + t;
        return text;
    }
};

} // namespace

TEST_P(SegmentRead, EachFetchIsOneTransferOfSegmentOffsetAndBytes)
{
    for (const int b : {2, 3, 4}) {
        SCOPED_TRACE(b);
        open();
        EdidBlock block{};
        ASSERT_EQ(edid_read_block(&block, b), 0);
        const int segment = b / 2;
        const int offset = (b % 2) * block_bytes;
        EXPECT_EQ(kernel.log(), fast() ? fast_transfers(segment, offset) : paced_transfers(segment, offset));
        for (int i = 0; i < block_bytes; ++i)
            ASSERT_EQ(block.entries[i], kernel.upper_segments[std::size_t(segment - 1)][std::size_t(offset + i)])
                << "offset " << i;
        ddc_close_channel();
    }
    EXPECT_EQ(err.str(), "");
}

TEST_P(SegmentRead, SegmentZeroAskedForIsSentAsAsked)
{
    open();
    std::uint8_t block[block_bytes] = {};
    ASSERT_EQ(begin_segment_read(0, 0x80), 0);
    ASSERT_EQ(read_and_stop(block, block_bytes), 0);
    std::string fetches;
    if (fast()) {
        fetches = fetch(0, 0x80, 1) + "; " + fetch(0, 0x81, 127);
    } else {
        for (int i = 0; i < block_bytes; ++i)
            fetches += (i ? "; " : "") + fetch(0, 0x80 + i, 1);
    }
    EXPECT_EQ(kernel.log(), (fast() ? "i2c [30 w 00]; " : "i2c [30 w 00]; receive; receive; ") + fetches);
    for (int i = 0; i < block_bytes; ++i)
        ASSERT_EQ(block[i], kernel.memory[static_cast<std::size_t>(0x80 + i)]) << "offset " << i;
}

// The pointer returns to segment 0 at STOP: the program's plain read after a
// segment read is the plain read, transfer for transfer.
TEST_P(SegmentRead, TheStopEndsTheSegment)
{
    open();
    EdidBlock plain{};
    ASSERT_EQ(edid_read_command(&plain), 0);
    const std::string alone = kernel.log();
    EdidBlock block{};
    ASSERT_EQ(edid_read_block(&block, 2), 0);
    kernel.transfers.clear();
    ASSERT_EQ(edid_read_command(&plain), 0);
    EXPECT_EQ(kernel.log(), alone);
    EXPECT_EQ(plain_transfers(), "");
    for (int i = 0; i < block_bytes; ++i)
        ASSERT_EQ(plain.entries[i], kernel.memory[static_cast<std::size_t>(i)]) << "offset " << i;

    // A segment selected and let go at once leaves nothing behind either.
    kernel.transfers.clear();
    ASSERT_EQ(ddc_start_bit(), 0);
    ASSERT_EQ(ddc_write_byte(segment_pointer_byte), 0);
    ASSERT_EQ(ddc_write_byte(1), 0);
    ASSERT_EQ(ddc_stop_bit(), 0);
    ASSERT_EQ(edid_read_block_at(&plain, 0x80), 0);
    EXPECT_EQ(plain_transfers(), "i2c [30 w 00]");
    EXPECT_EQ(plain.entries[0], kernel.memory[0x80]);
    EXPECT_EQ(err.str(), "");
}

// A display without a pointer does not acknowledge 30h: that is an answer,
// not a failure of the system, and the program says what it means.
TEST_P(SegmentRead, ADisplayWithoutAPointerDoesNotAcknowledge60h)
{
    kernel.segment_pointer = false;
    open();
    EdidBlock block{};
    testing::internal::CaptureStdout();
    EXPECT_EQ(edid_read_block(&block, 2), edid_no_segment_pointer);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(kernel.log(), "i2c [30 w 00]");
    // Nor is the bus left in a segment: the next read is a plain one, also
    // after a refusal that the master does not end with a STOP.
    ASSERT_EQ(ddc_start_bit(), 0);
    EXPECT_NE(ddc_write_byte(segment_pointer_byte), 0);
    EdidBlock plain{};
    ASSERT_EQ(edid_read_command(&plain), 0);
    EXPECT_EQ(plain_transfers(), "i2c [30 w 00]; i2c [30 w 00]");
    EXPECT_EQ(plain.entries[5], kernel.memory[5]);
    EXPECT_EQ(err.str(), "");
}

TEST_P(SegmentRead, HowTheProbeOf30hFailsDecidesWhetherItIsReported)
{
    const struct {
        int err_number;
        const char *line;
    } probes[] = {
        {ENXIO, ""},
        {EREMOTEIO, ""},
        {EIO, "/dev/i2c-3: Input/output error\n"},
        {ETIMEDOUT, "/dev/i2c-3: Connection timed out\n"},
        {EAGAIN, "/dev/i2c-3: Resource temporarily unavailable\n"},
    };
    for (const auto &p : probes) {
        SCOPED_TRACE(p.err_number);
        const int err_number = p.err_number;
        kernel.fail_with = [=](const std::string &t) { return t == "i2c [30 w 00]" ? err_number : 0; };
        err.str("");
        open();
        EdidBlock block{};
        EXPECT_EQ(edid_read_block(&block, 2), edid_no_segment_pointer);
        EXPECT_EQ(kernel.log(), "i2c [30 w 00]");
        EXPECT_EQ(err.str(), p.line);
        ddc_close_channel();
    }
}

TEST_P(SegmentRead, AFailedFetchFailsItsByteAndIsReported)
{
    const std::string failing = fast() ? fetch(1, 0x01, 127) : fetch(1, 0x05, 1);
    kernel.fail_with = [=](const std::string &t) { return t == failing ? EIO : 0; };
    open();
    ASSERT_EQ(begin_segment_read(1, 0x00), 0);
    std::uint8_t block[block_bytes] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_and_stop(block, block_bytes), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SDA read error\n");
    EXPECT_EQ(kernel.transfers.back(), failing) << "nothing after the failed fetch";
    EXPECT_EQ(err.str(), "/dev/i2c-3: Input/output error\n");
}

// The first fetch of a segment's block: with the fast bus it is made when
// A1h is sent, its transfer answering for the address (tried as a probe is,
// until 25 ms have passed), and when it fails A1h is not acknowledged;
// paced, it is the priming transaction's byte, and its bit fails. Either way
// the read fails, never taking a byte left from before.
TEST_P(SegmentRead, AFailedFirstFetchFailsTheRead)
{
    const std::string failing = fetch(1, 0x00, 1);
    kernel.fail_with = [=](const std::string &t) { return t == failing ? EIO : 0; };
    open();
    EdidBlock block{};
    testing::internal::CaptureStdout();
    EXPECT_EQ(edid_read_block(&block, 2), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), fast() ? "" : "SDA read error\n");
    EXPECT_EQ(kernel.transfers.back(), failing) << "nothing after the failed fetch";
    EXPECT_EQ(std::count(kernel.transfers.begin(), kernel.transfers.end(), failing), fast() ? 26 : 1);
    EXPECT_EQ(err.str(), "/dev/i2c-3: Input/output error\n") << "reported once";
}

// The program never writes while a segment is set; a byte written then would
// land where nobody asked, so it is refused, paged or not.
TEST_P(SegmentRead, AWriteWhileASegmentIsSetIsRefused)
{
    const auto before = kernel;
    open();
    ASSERT_EQ(ddc_start_bit(), 0);
    ASSERT_EQ(ddc_write_byte(segment_pointer_byte), 0);
    ASSERT_EQ(ddc_write_byte(1), 0);
    ASSERT_EQ(ddc_start_bit(), 0);
    ASSERT_EQ(ddc_write_byte(0xA0), 0);
    ASSERT_EQ(ddc_write_byte(0x10), 0) << "the offset is taken";
    EXPECT_NE(ddc_write_byte(0x55), 0);
    ASSERT_EQ(ddc_stop_bit(), 0);
    ddc_close_channel();
    EXPECT_EQ(kernel.log(), fast() ? "i2c [30 w 00]" : "i2c [30 w 00]; receive")
        << "on the fast bus A0h waits for the byte's transfer, and none is made";
    EXPECT_EQ(kernel.memory, before.memory);
    EXPECT_EQ(kernel.upper_segments, before.upper_segments);
    EXPECT_EQ(err.str(), "/dev/i2c-3: no EEPROM write while an E-DDC segment is selected: byte refused\n");
}

INSTANTIATE_TEST_SUITE_P(Buses, SegmentRead, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &fast) {
    return std::string(fast.param ? "fast" : "paced");
});

// An SMBus-only adapter (i2c-stub, PIIX4) cannot keep the segment across the
// read: 60h is refused before anything reaches the kernel, with one line.
TEST(SegmentAdapters, AnSmbusOnlyAdapterRefuses60hWithOneLine)
{
    for (const unsigned block_limit : {0u, 32u}) {
        for (const bool fast : {false, true}) {
            SCOPED_TRACE(std::to_string(block_limit) + (fast ? ", fast" : ""));
            ServiceOnFakeKernel on{hdmi_output};
            fill(on.kernel);
            on.kernel.plain_i2c = false;
            on.kernel.block_read_limit = on.kernel.block_write_limit = block_limit;
            FakePollClock clock;
            on.service.use_fast_bus(fast ? &clock : nullptr);
            seam_service = &on.service;
            ASSERT_EQ(ddc_open_channel(0), 0);
            on.kernel.transfers.clear();
            EdidBlock block{};
            testing::internal::CaptureStdout();
            EXPECT_EQ(edid_read_block(&block, 2), edid_no_segment_pointer);
            EXPECT_EQ(edid_read_block(&block, 3), edid_no_segment_pointer);
            EXPECT_EQ(on.kernel.log(), "");
            EXPECT_EQ(edid_read_block(&block, 1), 0) << "the first two stay in reach";
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(on.err.str(), "/dev/i2c-3: the adapter offers SMBus transfers only, and blocks beyond "
                                    "the first two need the E-DDC segment pointer in one plain I2C transfer\n");
            ddc_close_channel();
            seam_service = nullptr;
        }
    }
}

// Every address byte in the shape of a segment read, on the transport alone:
// 50h and, for 60h only, 30h are all that ever reach the kernel; 61h and the
// rest are not acknowledged and send nothing.
TEST(SegmentAddresses, OnlyTheEepromAndThePointerEverReachTheKernel)
{
    struct : PollClock {
        std::int64_t now_us() override { return 0; }
        void pause_us(unsigned) override {}
    } clock;
    for (const bool fast : {false, true}) {
        for (int address = 0; address < 256; ++address) {
            FakeKernel kernel;
            kernel.plain_i2c = true;
            kernel.block_read_limit = kernel.block_write_limit = 256;
            FakeSmbusDevice device{kernel};
            std::ostringstream err;
            OsErrorLog log{err};
            SmbusTransport transport{device, log, "/dev/i2c-3"};
            transport.poll_acknowledge(fast ? &clock : nullptr);
            transport.on_start();
            const bool acknowledged = transport.on_address(static_cast<std::uint8_t>(address));
            const bool answered = address == 0x60 || address == 0xA0 || address == 0xA1;
            EXPECT_EQ(acknowledged, answered) << address;
            transport.on_write(0x01);
            transport.on_start();
            transport.on_address(0xA0);
            transport.on_write(0x80);
            transport.on_write(0x42);
            transport.on_start();
            transport.on_address(0xA1);
            transport.on_read();
            transport.on_master_ack(true);
            transport.on_read();
            transport.on_master_ack(false);
            transport.on_stop();
            transport.finish();

            std::set<std::string> plain_addresses;
            for (const auto &t : kernel.transfers)
                for (std::size_t at = t.find('['); at != std::string::npos; at = t.find('[', at + 1))
                    plain_addresses.insert(t.substr(at + 1, 2));
            const std::set<std::string> expected = address == 0x60 ? std::set<std::string>{"30", "50"}
                                                                   : std::set<std::string>{};
            EXPECT_EQ(plain_addresses, expected) << address << ": " << kernel.log();
        }
    }
}
