// The bus decoder: what a device behind it sees of the master's line moves,
// and what the master sees of the device.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "bus_master.h"
#include "i2c_bus_decoder.h"
#include "line_drivers.h"

namespace {

// Writes down every event; acknowledges as told and supplies queued bytes.
class RecordingTarget final : public I2cTarget {
public:
    void on_start() override { events.push_back("S"); }
    void on_stop() override { events.push_back("P"); }
    bool on_address(std::uint8_t address_byte) override
    {
        events.push_back("A" + hex(address_byte));
        return ack_address;
    }
    bool on_write(std::uint8_t data) override
    {
        events.push_back("W" + hex(data));
        return ack_data;
    }
    // An empty queue gives -1, which stands for a byte the device cannot supply.
    int on_read() override
    {
        events.push_back("R");
        if (to_send.empty())
            return -1;
        const int next = to_send.front();
        to_send.pop_front();
        return next;
    }
    // The acknowledge is the master's answer to a byte the device sent: M+ asks for more, M- ends
    // the sending.
    void on_master_ack(bool ack) override { events.push_back(ack ? "M+" : "M-"); }

    static std::string hex(std::uint8_t value)
    {
        // Two upper-case digits with no prefix, so address A0h is written down as "AA0" and data
        // 07h as "W07".
        static const char digits[] = "0123456789ABCDEF";
        return {digits[value >> 4], digits[value & 0xF]};
    }

    std::vector<std::string> events;
    std::deque<int> to_send;
    bool ack_address = true;
    bool ack_data = true;
};

// Passes line moves to the decoder and checks that the device never changes
// SDA while SCL is high.
class CheckingLines final : public LineDriver {
public:
    CheckingLines(I2cBusDecoder &bus, FakeClock &clock) : inner_(bus, clock), bus_(bus) {}
    bool set_scl(bool high) override
    {
        // Only the rising edge is compared. On a falling edge the device may put out its next bit,
        // so a change there is legal.
        const bool before = bus_.sda();
        inner_.set_scl(high);
        if (high) {
            EXPECT_EQ(bus_.sda(), before) << "SDA changed on a rising SCL edge";
        }
        return true;
    }
    bool set_sda(bool high) override { return inner_.set_sda(high); }
    int sample_sda() override { return inner_.sample_sda(); }
    void wait_ms(unsigned n) override { inner_.wait_ms(n); }

private:
    DecoderLines inner_;
    I2cBusDecoder &bus_;
};

// The master works through the checking lines, so every test that uses it also checks that SDA
// holds still on rising clock edges. Tests that move the bus directly bypass that check.
class Decoder : public ::testing::Test {
protected:
    using Events = std::vector<std::string>;
    FakeClock clock;
    RecordingTarget target;
    I2cBusDecoder bus{&target};
    CheckingLines lines{bus, clock};
    BusMaster master{lines};
};

TEST_F(Decoder, StartAndStopAreSdaEdgesWhileSclIsHigh)
{
    bus.set_sda(false);
    EXPECT_EQ(target.events, Events{"S"});
    bus.set_scl(false);
    // SCL is low here, so the same two SDA edges that would be a STOP and a START on a high clock
    // produce no event.
    bus.set_sda(true);
    bus.set_sda(false);
    EXPECT_EQ(target.events, Events{"S"}) << "SDA moving while SCL is low is data";
    bus.set_scl(true);
    bus.set_sda(true);
    EXPECT_EQ(target.events, (Events{"S", "P"}));
    bus.set_scl(false);
    bus.set_scl(true);
    EXPECT_EQ(target.events, (Events{"S", "P"})) << "clocking an idle bus is no event";
}

TEST_F(Decoder, TheProgramsStartAndStopSequencesAreSeen)
{
    master.start();
    EXPECT_EQ(target.events, Events{"S"});
    master.stop();
    EXPECT_EQ(target.events, (Events{"S", "P"}));
    EXPECT_TRUE(bus.scl());
    EXPECT_TRUE(bus.sda());
}

TEST_F(Decoder, AWholeRandomReadDecodesIntoItsEvents)
{
    target.to_send = {0x3C, 0xC3};
    master.start();
    EXPECT_TRUE(master.write_byte(0xA0));
    EXPECT_TRUE(master.write_byte(0x10));
    master.start();
    EXPECT_TRUE(master.write_byte(0xA1));
    EXPECT_EQ(master.read_byte(false), 0x3C);
    EXPECT_EQ(master.read_byte(true), 0xC3);
    master.stop();
    // Each R comes before the master's answer to that byte. The first byte is acknowledged, which
    // leads to the second R; the second is not, so no third fetch follows.
    EXPECT_EQ(target.events, (Events{"S", "AA0", "W10", "S", "AA1", "R", "M+", "R", "M-", "P"}));
}

TEST_F(Decoder, TheAcknowledgeIsDrivenFromTheEighthFallingEdgeToTheNinth)
{
    bus.set_sda(false); // START
    bus.set_scl(false);
    const int bits[8] = {1, 0, 1, 0, 0, 0, 0, 1}; // A1h, master leaves SDA high at the end
    for (int bit : bits) {
        bus.set_sda(bit != 0);
        bus.set_scl(true);
        bus.set_scl(false);
    }
    // The address was taken on the eighth rising edge; the part pulls SDA
    // low from the falling edge after it although the master releases it.
    EXPECT_EQ(target.events, (Events{"S", "AA1"}));
    EXPECT_FALSE(bus.sda());
    bus.set_scl(true);
    EXPECT_FALSE(bus.sda()) << "held through the ninth clock";
    // Queued before SCL falls, because that edge ends the acknowledge and fetches the byte at
    // once.
    target.to_send = {0xFF};
    bus.set_scl(false);
    EXPECT_TRUE(bus.sda()) << "released after it; FFh's first bit is high";
    EXPECT_EQ(target.events, (Events{"S", "AA1", "R"})) << "fetched for the first data bit";
}

TEST_F(Decoder, SdaIsTheWiredAndOfMasterAndDevice)
{
    // The 00h is fetched when the address acknowledge ends, inside write_byte(). From then on the
    // part holds SDA low for bit 7.
    target.to_send = {0x00};
    master.start();
    ASSERT_TRUE(master.write_byte(0xA1));
    // The part drives bit 7 (low) of 00h; releasing SDA cannot raise it.
    bus.set_sda(true);
    EXPECT_FALSE(bus.sda());
    // Queued too late to matter: the byte being sent is already fetched, and the not-acknowledge
    // after it prevents another fetch. The read therefore gives 00h.
    target.to_send = {0xFF};
    EXPECT_EQ(master.read_byte(true), 0x00);
    // The part has let go after the byte; the master alone pulls low.
    bus.set_sda(false);
    EXPECT_FALSE(bus.sda());
    bus.set_sda(true);
    EXPECT_TRUE(bus.sda());
}

TEST_F(Decoder, ANotAcknowledgedAddressShutsTheDeviceOutUntilTheNextStart)
{
    target.ack_address = false;
    master.start();
    EXPECT_FALSE(master.write_byte(0xA0));
    EXPECT_FALSE(master.write_byte(0x55));
    master.stop();
    // The refused address itself is recorded, the 55h after it is not. The STOP still reaches the
    // device, because bus conditions are passed on whether or not it was addressed.
    EXPECT_EQ(target.events, (Events{"S", "AA0", "P"}));
}

TEST_F(Decoder, AMasterNotAcknowledgeEndsTheDevicesSending)
{
    target.to_send = {0x00, 0x00};
    master.start();
    ASSERT_TRUE(master.write_byte(0xA1));
    EXPECT_EQ(master.read_byte(true), 0x00);
    // The second 00h stays in the queue. With the device off the line, the released SDA reads as
    // eight ones.
    EXPECT_EQ(master.read_byte(true), 0xFF) << "nothing drives SDA any more";
    master.stop();
    EXPECT_EQ(target.events, (Events{"S", "AA1", "R", "M-", "P"}));
}

TEST_F(Decoder, ARepeatedStartInsideAByteRestartsTheFraming)
{
    master.start();
    ASSERT_TRUE(master.write_byte(0xA0));
    master.write_bit(true);
    master.write_bit(false);
    master.write_bit(true);
    // Three bits of a byte are in when this START comes, and its own rising clock adds one more.
    // The decoder must drop them all, or the address that follows would be put together from
    // shifted bits.
    master.start();
    EXPECT_TRUE(master.write_byte(0xA0));
    EXPECT_TRUE(master.write_byte(0x07));
    EXPECT_EQ(target.events, (Events{"S", "AA0", "S", "AA0", "W07"}));
}

TEST_F(Decoder, AByteThatCannotBeFetchedFailsEverySampleOfIt)
{
    master.start();
    ASSERT_TRUE(master.write_byte(0xA1));
    // The queue is empty, so the fetch at the end of the address acknowledge got -1. The failure
    // is therefore known before the first data bit is sampled.
    EXPECT_TRUE(bus.sample_fails());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(master.read_bit(), -1) << i;
    // The falling edge of the eighth bit ends the byte that failed, and the device has nothing to
    // drive in the ninth clock.
    EXPECT_FALSE(bus.sample_fails()) << "the acknowledge slot is the master's";
}

// A null target is a bus with nothing connected. The address is not acknowledged, reads give FFh
// from the released line, and samples still succeed.
TEST(DecoderWithoutDevice, NothingAnswersAndSdaFollowsTheMaster)
{
    FakeClock clock;
    I2cBusDecoder bus(nullptr);
    DecoderLines lines(bus, clock);
    BusMaster master(lines);
    master.start();
    EXPECT_FALSE(master.write_byte(0xA0));
    EXPECT_EQ(master.read_byte(true), 0xFF);
    bus.set_sda(false);
    EXPECT_FALSE(bus.sda());
    bus.set_sda(true);
    EXPECT_TRUE(bus.sda());
    EXPECT_FALSE(bus.sample_fails());
}

TEST_F(Decoder, SdaStuckLowHidesEveryStartAndReadsAsZeros)
{
    // START and STOP are edges of SDA. With the line held low there are no edges, so the decoder
    // never sees a transaction begin, while the master takes each low sample for an acknowledge or
    // a 0 bit.
    bus.set_sda_stuck_low(true);
    master.start();
    EXPECT_TRUE(master.write_byte(0xA0)) << "a low SDA reads as an acknowledge";
    EXPECT_EQ(master.read_byte(true), 0x00);
    master.stop();
    EXPECT_FALSE(bus.sda());
    EXPECT_TRUE(target.events.empty()) << "no START or STOP can be made";
}

} // namespace
