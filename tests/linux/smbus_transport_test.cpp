// The transport on its own, driven through the byte-level device interface
// the way the bus decoder drives it.
#include <cerrno>
#include <cstdint>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fake_kernel.h"
#include "smbus_transport.h"

namespace {

// Calls the transport's START, address, write, read and STOP steps by hand and checks each answer,
// the transfers that reached the fake kernel and the error lines. An accepted address costs one
// "receive" as a probe, while the offset byte alone sends nothing. The offset is the state that
// links the calls: it moves on after each byte that succeeds and outlives both a repeated START
// and a STOP, whereas the selected direction ends with the STOP.
class Transport : public ::testing::Test {
protected:
    FakeKernel kernel;
    FakeSmbusDevice device{kernel};
    std::ostringstream err;
    OsErrorLog log{err};
    SmbusTransport transport{device, log, "/dev/i2c-3"};

    // START, the address byte, then the offset byte.
    void select_offset(std::uint8_t offset)
    {
        // No STOP follows, so the caller can go on writing or send a repeated START. A failed
        // ASSERT here leaves only this helper, not the test.
        transport.on_start();
        ASSERT_TRUE(transport.on_address(0xA0));
        ASSERT_TRUE(transport.on_write(offset));
    }

    void fail(const std::string &transfer, int err_number)
    {
        // Captured by copy, because the kernel keeps the function after the arguments are gone. It
        // fails every transfer whose log text matches exactly and lets the others through.
        kernel.fail_with = [=](const std::string &t) { return t == transfer ? err_number : 0; };
    }
};

} // namespace

TEST_F(Transport, OnlyTheEepromAddressesAreForwarded)
{
    // 0x50 is the 7-bit form of the address byte A0h (0xA0 >> 1), so mixing up the two forms would
    // show here.
    for (const int address : {0x00, 0x01, 0x30, 0x50, 0x51, 0xA2, 0xA3, 0xA4, 0xA8, 0xAE, 0xB0, 0xFE, 0xFF}) {
        transport.on_start();
        EXPECT_FALSE(transport.on_address(static_cast<std::uint8_t>(address))) << address;
    }
    EXPECT_EQ(kernel.log(), "");
    for (const int address : {0xA0, 0xA1}) {
        transport.on_start();
        EXPECT_TRUE(transport.on_address(static_cast<std::uint8_t>(address))) << address;
    }
    EXPECT_EQ(kernel.log(), "receive; receive");
    EXPECT_EQ(err.str(), "");
}

TEST_F(Transport, AnAddressIsNotAcknowledgedWhenTheProbeFails)
{
    fail("receive", ENXIO);
    transport.on_start();
    EXPECT_FALSE(transport.on_address(0xA0));
    // After a failed probe nothing is selected: this write and the read below are refused without
    // another transfer or error line.
    EXPECT_FALSE(transport.on_write(0x00));
    EXPECT_EQ(transport.on_read(), -1);
    EXPECT_EQ(kernel.log(), "receive");
    EXPECT_EQ(err.str(), "/dev/i2c-3: No such device or address\n");
}

TEST_F(Transport, TheFirstByteSetsTheOffsetAndEachFurtherByteIsWrittenThere)
{
    select_offset(0x10);
    EXPECT_TRUE(transport.on_write(0xAB));
    EXPECT_TRUE(transport.on_write(0xCD));
    transport.on_stop();
    EXPECT_EQ(kernel.log(), "receive; write 10 AB; write 11 CD");
    EXPECT_EQ(kernel.memory[0x10], 0xAB);
    EXPECT_EQ(kernel.memory[0x11], 0xCD);
}

TEST_F(Transport, AWriteTheKernelRefusesIsNotAcknowledged)
{
    // The failure shows at the data byte, as taking the offset 07h makes no transfer that could
    // fail.
    fail("write 07 00", EIO);
    select_offset(0x07);
    EXPECT_FALSE(transport.on_write(0x00));
    EXPECT_EQ(kernel.log(), "receive; write 07 00");
    EXPECT_EQ(err.str(), "/dev/i2c-3: Input/output error\n");
}

TEST_F(Transport, ReadsFetchEachByteAtTheOffsetWhichAdvancesAndWraps)
{
    // Three different values around the end of the 8-bit range: after FEh and FFh the offset wraps
    // to 00h.
    kernel.memory[0xFE] = 0x12;
    kernel.memory[0xFF] = 0x34;
    kernel.memory[0x00] = 0x56;
    select_offset(0xFE);
    transport.on_start(); // repeated START keeps the offset
    ASSERT_TRUE(transport.on_address(0xA1));
    EXPECT_EQ(transport.on_read(), 0x12);
    transport.on_master_ack(true);
    EXPECT_EQ(transport.on_read(), 0x34);
    transport.on_master_ack(true);
    EXPECT_EQ(transport.on_read(), 0x56);
    transport.on_master_ack(false);
    transport.on_stop();
    // Three reads for three bytes: nothing is fetched ahead, and the final refusal by the master
    // causes no transfer.
    EXPECT_EQ(kernel.log(), "receive; receive; read FE; read FF; read 00");
}

TEST_F(Transport, TheOffsetIsKeptAcrossTransactions)
{
    kernel.memory[0x21] = 0x99;
    select_offset(0x20);
    // Written at 20h, which moves the offset to 21h; the read after the STOP sends no offset and
    // must start there.
    EXPECT_TRUE(transport.on_write(0x42));
    transport.on_stop();
    transport.on_start();
    ASSERT_TRUE(transport.on_address(0xA1));
    EXPECT_EQ(transport.on_read(), 0x99);
    EXPECT_EQ(kernel.log(), "receive; write 20 42; receive; read 21");
}

TEST_F(Transport, AFailedFetchGivesMinusOneAndTheOffsetStays)
{
    kernel.memory[0x05] = 0x77;
    int failures_left = 1;
    // The counter drops only when "read 05" comes by, so the first such read fails and the repeat
    // succeeds. It returns 77h only if the failure left the offset at 05h.
    kernel.fail_with = [&](const std::string &t) { return t == "read 05" && failures_left-- > 0 ? EIO : 0; };
    select_offset(0x05);
    transport.on_start();
    ASSERT_TRUE(transport.on_address(0xA1));
    EXPECT_EQ(transport.on_read(), -1);
    EXPECT_EQ(transport.on_read(), 0x77);
    EXPECT_EQ(err.str(), "/dev/i2c-3: Input/output error\n");
}

TEST_F(Transport, DataInTheWrongDirectionOrWithoutAnAddressIsRefused)
{
    // No START or address has come yet, so no direction is selected.
    EXPECT_FALSE(transport.on_write(0x00));
    EXPECT_EQ(transport.on_read(), -1);

    select_offset(0x00);
    EXPECT_EQ(transport.on_read(), -1); // A0h selected: nothing to read

    transport.on_start();
    ASSERT_TRUE(transport.on_address(0xA1));
    EXPECT_FALSE(transport.on_write(0x55)); // A1h selected: nothing to write

    transport.on_stop();
    EXPECT_FALSE(transport.on_write(0x55));
    EXPECT_EQ(transport.on_read(), -1);
    // Just the two address probes: none of the refused bytes reached the kernel.
    EXPECT_EQ(kernel.log(), "receive; receive");
}
