// The EEPROM model behind the bus decoder, driven by a master that moves the
// lines as the program does, through the transactions of a 24C02 datasheet.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "bus_master.h"
#include "eeprom_24c02.h"
#include "line_drivers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each cell holds its own offset, so a byte read back tells which address it came from.
Bytes counting(std::size_t size)
{
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

// The members are built in the order of their declaration, and each needs the ones above it: the
// part takes the clock, the decoder the part, the lines both decoder and clock, and the master the
// lines.
class Eeprom : public ::testing::Test {
protected:
    explicit Eeprom(std::size_t size = 256) : part(counting(size), clock) {}

    Bytes contents() const { return {part.contents().begin(), part.contents().end()}; }

    // A write cycle later.
    void settle() { clock.now += 10000; }

    FakeClock clock;
    Eeprom24c02 part;
    I2cBusDecoder bus{&part};
    DecoderLines lines{bus, clock};
    BusMaster master{lines};
};

class SmallEeprom : public Eeprom {
protected:
    SmallEeprom() : Eeprom(128) {}
};

TEST_F(Eeprom, ByteWriteIsStoredAtTheStop)
{
    master.start();
    EXPECT_TRUE(master.write_byte(0xA0));
    EXPECT_TRUE(master.write_byte(0x10));
    EXPECT_TRUE(master.write_byte(0x5A));
    // Offset 10h still holds its counting value, 10h, because the part only buffers the byte so
    // far.
    EXPECT_EQ(contents()[0x10], 0x10) << "nothing stored before the STOP";
    master.stop();
    Bytes expected = counting(256);
    expected[0x10] = 0x5A;
    EXPECT_EQ(contents(), expected);
    EXPECT_EQ(part.address_counter(), 0x11);
}

// Only the low three bits of the address advance during a write. Starting at 0Dh, the bytes go to
// 0Dh, 0Eh, 0Fh and then back to 08h and 09h; 10h is not touched.
TEST_F(Eeprom, PageWriteWrapsInsideItsEightBytePage)
{
    struct Case {
        std::uint8_t offset;
        Bytes data;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> stored; // offset, value
    };
    const Case cases[] = {
        {0x20, {0xA1, 0xA2, 0xA3}, {{0x20, 0xA1}, {0x21, 0xA2}, {0x22, 0xA3}}},
        {0x0D,
         {0xB1, 0xB2, 0xB3, 0xB4, 0xB5},
         {{0x0D, 0xB1}, {0x0E, 0xB2}, {0x0F, 0xB3}, {0x08, 0xB4}, {0x09, 0xB5}}},
        // Ten bytes into one page: the last two overwrite the first two.
        {0x30,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {{0x30, 9}, {0x31, 10}, {0x32, 3}, {0x33, 4}, {0x34, 5}, {0x35, 6}, {0x36, 7}, {0x37, 8}}},
    };
    for (const Case &c : cases) {
        settle();
        // The cases run on the same part and their changes add up, so each expectation starts from
        // the contents as they are now.
        Bytes expected = contents();
        for (const auto &[offset, value] : c.stored)
            expected[offset] = value;
        EXPECT_TRUE(master.write_bytes(c.offset, c.data)) << int(c.offset);
        EXPECT_EQ(contents(), expected) << int(c.offset);
    }
}

// Each read leaves the counter one past its last byte: 42h moves it to 43h, one more byte to 44h,
// and two more to 46h.
TEST_F(Eeprom, RandomReadThenCurrentAddressReadsGoOnFromTheCounter)
{
    EXPECT_EQ(master.read_bytes(0x42, 1), Bytes{0x42});
    EXPECT_EQ(master.read_current(1), Bytes{0x43});
    EXPECT_EQ(master.read_current(2), (Bytes{0x44, 0x45}));
    EXPECT_EQ(part.address_counter(), 0x46);
}

TEST_F(Eeprom, CurrentAddressReadAfterAWriteStartsBehindTheWrittenByte)
{
    ASSERT_TRUE(master.write_bytes(0x60, {0xEE}));
    EXPECT_EQ(master.read_current(1), Bytes{0x61});
}

TEST_F(Eeprom, SequentialReadWrapsFromTheLastByteToTheFirst)
{
    // The counter runs over the whole part and not just a page: FEh, FFh, then 00h.
    EXPECT_EQ(master.read_bytes(0xFE, 4), (Bytes{0xFE, 0xFF, 0x00, 0x01}));
    EXPECT_EQ(master.read_bytes(0x00, 256), counting(256));
}

// With 128 bytes only seven address bits count, so 85h selects 05h and FFh selects 7Fh.
TEST_F(SmallEeprom, A128BytePartIgnoresTheTopAddressBitAndWrapsAt128)
{
    EXPECT_EQ(contents().size(), 128u);
    EXPECT_EQ(master.read_bytes(0x7E, 3), (Bytes{0x7E, 0x7F, 0x00}));
    EXPECT_EQ(master.read_bytes(0x85, 1), Bytes{0x05});
    ASSERT_TRUE(master.write_bytes(0xFF, {0x99}));
    EXPECT_EQ(contents()[0x7F], 0x99);
}

TEST_F(Eeprom, TheWholeEdidReadOfTheProgramReturnsTheFirst128Bytes)
{
    // Priming transaction, then the block transaction.
    EXPECT_EQ(master.read_bytes(0x00, 1), Bytes{0x00});
    // The priming read left the counter at 01h. This read sends offset 00h again, so it does not
    // depend on that.
    EXPECT_EQ(master.read_bytes(0x00, 128), counting(128));
}

TEST_F(Eeprom, TheDefaultWriteCycleLastsFiveMilliseconds)
{
    master.start();
    ASSERT_TRUE(master.write_byte(0xA0));
    ASSERT_TRUE(master.write_byte(0x05));
    ASSERT_TRUE(master.write_byte(0x77));
    master.stop(); // the cycle began at the STOP, 1 ms of waiting ago
    EXPECT_TRUE(part.busy());
    // The clock counts microseconds. The 1 ms wait in stop() plus 3999 makes 4999, one short of
    // the 5000 of the cycle.
    clock.now += 3999;
    EXPECT_TRUE(part.busy());
    clock.now += 1;
    EXPECT_FALSE(part.busy());
}

TEST_F(Eeprom, TheAddressIsNotAcknowledgedDuringTheWriteCycle)
{
    // Longer than the 14 ms that a START takes, so that polls land inside.
    part.set_write_cycle_us(100000);
    master.start();
    ASSERT_TRUE(master.write_byte(0xA0));
    ASSERT_TRUE(master.write_byte(0x05));
    ASSERT_TRUE(master.write_byte(0x77));
    master.stop();
    // The STOP's wait of 1 ms, this START of 14 ms and nine bits of 2 ms put the end of the first
    // poll at 33 ms. The second ends 32 ms later, at 65 ms, still inside the 100 ms cycle.
    master.start();
    EXPECT_FALSE(master.write_byte(0xA0));
    master.start();
    EXPECT_FALSE(master.write_byte(0xA1)) << "acknowledge polling, read direction";
    master.stop();
    clock.now += 100000;
    EXPECT_EQ(master.read_bytes(0x05, 1), Bytes{0x77});
}

TEST_F(Eeprom, AWriteCycleOfZeroNeverKeepsThePartBusy)
{
    // Without this the part would still be busy here, since only 1 ms passes between the STOP
    // condition and the check.
    part.set_write_cycle_us(0);
    master.start();
    ASSERT_TRUE(master.write_byte(0xA0));
    ASSERT_TRUE(master.write_byte(0x05));
    ASSERT_TRUE(master.write_byte(0x77));
    master.stop();
    EXPECT_FALSE(part.busy());
}

// Data bytes wait in the part until a STOP commits them. A START in that place throws them away,
// so neither the contents change nor a write cycle begins.
TEST_F(Eeprom, ARepeatedStartAbandonsTheWrite)
{
    master.start();
    ASSERT_TRUE(master.write_byte(0xA0));
    ASSERT_TRUE(master.write_byte(0x10));
    ASSERT_TRUE(master.write_byte(0xC1));
    ASSERT_TRUE(master.write_byte(0xC2));
    master.start();
    EXPECT_TRUE(master.write_byte(0xA1)) << "no write cycle began";
    // The acknowledged read address makes the part drive SDA. Reading one byte with a
    // not-acknowledge makes it let go, so that the STOP can raise the line.
    master.read_byte(true);
    master.stop();
    EXPECT_EQ(contents(), counting(256));
    EXPECT_FALSE(part.busy());
}

TEST_F(Eeprom, AStopInsideAByteDropsThatByteAndStoresTheOnesBefore)
{
    master.start();
    ASSERT_TRUE(master.write_byte(0xA0));
    ASSERT_TRUE(master.write_byte(0x10));
    ASSERT_TRUE(master.write_byte(0xD1));
    // Four of eight bits never make a byte, so only D1h, which was complete and acknowledged, is
    // stored.
    for (int i = 0; i < 4; ++i)
        master.write_bit(true);
    master.stop();
    Bytes expected = counting(256);
    expected[0x10] = 0xD1;
    EXPECT_EQ(contents(), expected);
}

TEST_F(Eeprom, AWordAddressAloneStoresNothingAndStartsNoWriteCycle)
{
    master.start();
    ASSERT_TRUE(master.write_byte(0xA0));
    ASSERT_TRUE(master.write_byte(0x33));
    master.stop();
    EXPECT_FALSE(part.busy());
    // The word address was still taken over: the counter points at 33h although nothing was
    // written.
    EXPECT_EQ(master.read_current(1), Bytes{0x33});
}

TEST_F(Eeprom, OnlyItsOwnAddressIsAcknowledged)
{
    const std::pair<std::uint8_t, bool> cases[] = {
        {0xA0, true},  {0xA1, true},  {0xA2, false}, {0xA3, false},
        {0xAE, false}, {0x6E, false}, {0x50, false}, {0x00, false},
    };
    for (const auto &[address, acked] : cases) {
        master.start();
        EXPECT_EQ(master.write_byte(address), acked) << std::hex << int(address);
        // After A1h the part is sending. The byte is clocked out and not acknowledged, which frees
        // SDA for the STOP.
        if (acked && (address & 1) != 0)
            master.read_byte(true);
        master.stop();
    }
}

// The refused address belongs to another device, so the part must stay silent for the rest of the
// transaction and ignore what looks like a word address and a data byte.
TEST_F(Eeprom, NothingAfterANotAcknowledgedAddressReachesThePart)
{
    master.start();
    ASSERT_FALSE(master.write_byte(0xA4));
    EXPECT_FALSE(master.write_byte(0x10));
    EXPECT_FALSE(master.write_byte(0x99));
    master.stop();
    EXPECT_EQ(contents(), counting(256));
}

TEST_F(Eeprom, WriteProtectAcknowledgesEverythingAndStoresNothing)
{
    // Protection shows only in the contents and the missing write cycle; the master gets the same
    // acknowledges as in a normal write.
    part.set_write_protect(true);
    EXPECT_TRUE(master.write_bytes(0x00, {1, 2, 3, 4}));
    EXPECT_FALSE(part.busy()) << "no write cycle follows";
    EXPECT_EQ(contents(), counting(256));
}

TEST_F(Eeprom, TheProgramsByteByByteWriteStoresEveryByte)
{
    Bytes block(128);
    // FFh - i never equals i, so each write changes its cell and a skipped one would show.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(0xFF - i);
    // Each byte is a transaction of its own. The 50 ms wait at the end of write_bytes() outlasts
    // the 5 ms write cycle, so the next address is acknowledged.
    for (std::size_t i = 0; i < block.size(); ++i)
        ASSERT_TRUE(master.write_bytes(static_cast<std::uint8_t>(i), {block[i]})) << i;
    EXPECT_EQ(master.read_bytes(0x00, 128), block);
    EXPECT_EQ(master.read_bytes(0x80, 1), Bytes{0x80}) << "the upper half untouched";
}

} // namespace
