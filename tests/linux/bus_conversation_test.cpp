// The program's own bus signalling and EEPROM commands, line call by line
// call, through the service, the bus decoder and the SMBus transport down to
// a fake kernel: the SMBus transfers a real adapter would see.
#include <cerrno>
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

// Drives the DDC commands over a fake adapter and compares the transfers, stdout and error log
// with exact expected text. SetUp puts the fixture's service behind the program's seam and fills
// the fake EEPROM; a test then opens output 1, runs an edid_ command and checks what reached the
// kernel. Failures are scripted through fail(), which the tests call before open() so that the
// condition is in place when the command starts. TearDown empties the seam, because the service
// dies with the fixture.
class Conversation : public ::testing::Test, protected ServiceOnFakeKernel {
protected:
    // The position in this list is the monitor number: 0 is adapter 4 and 1 is adapter 3. The
    // numbers run against each other, so mixing up the two kinds shows.
    Conversation() : ServiceOnFakeKernel(ConnectorList{{{"card0-DVI-D-1", 0, 4}, {"card0-VGA-1", 0, 3}}, 0})
    {
    }


    void SetUp() override
    {
        // The multiplier 7 is odd, so all 256 bytes differ modulo 256 and a read at a wrong offset
        // cannot pass: byte 0 is 03h, byte 1 is 0Ah, byte 37 is 262 - 256 = 06h.
        seam_service = &service;
        for (int i = 0; i < 256; ++i)
            kernel.memory[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    void TearDown() override { seam_service = nullptr; }

    // Opens output 1 (adapter 3) and forgets the transfers so far.
    void open()
    {
        ASSERT_EQ(ddc_open_channel(1), 0);
        ASSERT_EQ(opener.opened, (std::vector<unsigned>{3}));
        kernel.transfers.clear();
    }

    void fail(const std::string &transfer, int err_number)
    {
        // Captured by value, since the lambda outlives the arguments. The whole text has to match:
        // "read 05" fails that one offset, while "receive" fails every probe.
        kernel.fail_with = [=](const std::string &t) { return t == transfer ? err_number : 0; };
    }

    static std::string reads(int from, int to)
    {
        std::string text;
        char one[16];
        for (int i = from; i <= to; ++i) {
            // The separator leads each entry, so the result can be appended to a log that already
            // has text; both ends are included.
            std::snprintf(one, sizeof one, "; read %02X", i);
            text += one;
        }
        return text;
    }
};

} // namespace

TEST_F(Conversation, ReadingTheBlockProbesBothAddressesAndReadsEachByteAtItsOffset)
{
    open();
    EdidBlock block{};
    testing::internal::CaptureStdout();
    EXPECT_EQ(edid_read_command(&block), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (int i = 0; i < edid_block_length; ++i)
        EXPECT_EQ(block.entries[i], kernel.memory[static_cast<std::size_t>(i)]) << i;
    // Offset 0 is read twice, once between the two pairs of probes and once as the first of the
    // 128 data bytes.
    EXPECT_EQ(kernel.log(), "receive; receive; read 00; receive; receive" + reads(0, 127));
    ddc_close_channel();
    EXPECT_EQ(err.str(), "");
}

TEST_F(Conversation, WritingTheBlockWritesEachByteAtItsOffsetAfterAProbe)
{
    open();
    EdidBlock block{};
    std::string expected;
    for (int i = 0; i < edid_block_length; ++i) {
        // The -1 at offset 9 checks that just the low byte goes out: the log must show FF there,
        // not the F6 that 255 - 9 would give.
        block.entries[i] = i == 9 ? -1 : 255 - i;
        char one[32];
        std::snprintf(one, sizeof one, "%sreceive; write %02X %02X", i ? "; " : "", i, block.entries[i] & 0xFF);
        expected += one;
    }
    EXPECT_EQ(edid_write_command(&block), 0);
    EXPECT_EQ(kernel.log(), expected);
    for (int i = 0; i < edid_block_length; ++i)
        EXPECT_EQ(kernel.memory[static_cast<std::size_t>(i)], block.entries[i] & 0xFF) << i;
    // 128 * 7 + 3 is 899, which leaves 83h, the value from SetUp.
    EXPECT_EQ(kernel.memory[128], (128 * 7 + 3) & 0xFF) << "nothing past the base block";
}

TEST_F(Conversation, PatchingWritesTheHeaderAndNothingElse)
{
    open();
    EXPECT_EQ(edid_patch_command(), 0);
    EXPECT_EQ(kernel.log(), "receive; write 00 00; receive; write 01 FF; receive; write 02 FF; "
                            "receive; write 03 FF; receive; write 04 FF; receive; write 05 FF; "
                            "receive; write 06 FF; receive; write 07 00");
}

TEST_F(Conversation, ADeviceThatDoesNotAnswerFailsTheFirstAddressQuietlyOnStdout)
{
    fail("receive", ENXIO);
    open();
    EdidBlock block{};
    testing::internal::CaptureStdout();
    EXPECT_EQ(edid_read_command(&block), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // One probe and no second: the command gives up at the first address, and the reason goes to
    // the error log.
    EXPECT_EQ(kernel.log(), "receive");
    EXPECT_EQ(err.str(), "/dev/i2c-3: No such device or address\n");
}

TEST_F(Conversation, AFailedByteReadFailsTheReadCommand)
{
    fail("read 05", EIO);
    open();
    EdidBlock block{};
    testing::internal::CaptureStdout();
    EXPECT_EQ(edid_read_command(&block), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SDA read error\n");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(block.entries[i], kernel.memory[static_cast<std::size_t>(i)]) << i;
    // The zero comes from the braces above; the EEPROM holds 5 * 7 + 3 = 26h there, so a stored
    // byte would be noticed.
    EXPECT_EQ(block.entries[5], 0) << "the failed byte is not stored";
    EXPECT_EQ(kernel.log(), "receive; receive; read 00; receive; receive" + reads(0, 5))
        << "nothing more reaches the kernel";
    EXPECT_EQ(err.str(), "/dev/i2c-3: Input/output error\n");
}

TEST_F(Conversation, AWriteTheKernelRefusesEndsTheWriteAtThatOffset)
{
    fail("write 03 AA", EREMOTEIO);
    open();
    EdidBlock block{};
    // One value everywhere makes the scripted "write 03 AA" match at offset 3.
    for (auto &entry : block.entries)
        entry = 0xAA;
    const auto before = kernel.memory;
    EXPECT_EQ(edid_write_command(&block), 1);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(kernel.memory[i], 0xAA) << i;
    for (std::size_t i = 3; i < 256; ++i)
        EXPECT_EQ(kernel.memory[i], before[i]) << i;
    EXPECT_EQ(err.str(), "/dev/i2c-3: Remote I/O error\n");
}

TEST_F(Conversation, AWriteProtectedEepromAcknowledgesAndKeepsItsBytes)
{
    kernel.write_protect = true;
    open();
    EdidBlock block{};
    const auto before = kernel.memory;
    // Success here means that the writes were acknowledged; the command does not report that the
    // bytes stayed as they were.
    EXPECT_EQ(edid_write_command(&block), 0);
    EdidBlock back{};
    EXPECT_EQ(edid_read_command(&back), 0);
    EXPECT_EQ(kernel.memory, before);
    EXPECT_EQ(back.entries[0], before[0]);
}

TEST_F(Conversation, MonitorNumbersCountTheOutputs)
{
    ASSERT_EQ(ddc_open_channel(0), 0);
    EXPECT_EQ(opener.opened, (std::vector<unsigned>{4}));
    testing::internal::CaptureStdout();
    // Two outputs are numbered 0 and 1, so 2 is the first number past the end, and no further node
    // is opened.
    EXPECT_EQ(ddc_open_channel(2), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " monitor number requested is not available\n");
    EXPECT_EQ(opener.opened, (std::vector<unsigned>{4}));
}
