// A display EEPROM larger than 256 bytes with its segment pointer at 60h,
// and the parts of 256 bytes or fewer that have none, driven by a master
// that moves the lines as the program does.
#include <gtest/gtest.h>

#include <vector>

#include "bus_master.h"
#include "display_eeprom.h"
#include "line_drivers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every byte differs from the bytes at the same word address of the other
// segments, so that a byte read from the wrong segment shows.
std::uint8_t pattern(std::size_t offset)
{
    // Stepping by 256 adds 7 * 256, which is 0 in a byte, so the first term alone would repeat in
    // each segment. The 0x35 per segment makes the difference: 0x20 gives E0h, 0x220 gives 4Ah.
    return static_cast<std::uint8_t>(offset * 7 + offset / 256 * 0x35);
}

Bytes patterned(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = pattern(i);
    return bytes;
}

Bytes slice(const Bytes &bytes, std::size_t from, std::size_t count)
{
    // The range is not checked: from + count must stay within the vector.
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// The members are built in declaration order and lean on it: memory is copied from image, the part
// takes memory and clock, and the bus, lines and master each refer to what stands above them. A
// test changes memory through the bus while image keeps the starting contents to compare with.
class Segmented : public ::testing::Test {
protected:
    explicit Segmented(std::size_t size = 1024) : image(patterned(size)), memory(image) {}

    Bytes contents() const
    {
        const auto bytes = part.eeprom().contents();
        return {bytes.begin(), bytes.end()};
    }

    // START, 60h, and the segment byte, each acknowledged or not; no STOP.
    std::pair<bool, bool> point_at(std::uint8_t segment)
    {
        master.start();
        const bool address = master.write_byte(0x60);
        // A refused address short-circuits, so the segment byte is then not sent and the second
        // result is false. The transaction stays open: the caller goes on with a repeated START or
        // ends it with stop().
        return {address, address && master.write_byte(segment)};
    }

    Bytes image;
    Bytes memory;
    FakeClock clock;
    DisplayEeprom part{memory.data(), memory.size(), clock};
    I2cBusDecoder bus{&part};
    DecoderLines lines{bus, clock};
    BusMaster master{lines};
};

class SegmentedHalfK : public Segmented {
protected:
    SegmentedHalfK() : Segmented(512) {}
};

TEST_F(Segmented, EachBlockIsReadThroughThePointerInOneSequence)
{
    ASSERT_TRUE(part.has_segment_pointer());
    for (unsigned block = 0; block < 8; ++block) {
        // Two blocks of 128 bytes share a segment: block 5 is segment 2 at offset 128, which is
        // image offset 2 * 256 + 128 = 640 = 5 * 128.
        const auto segment = static_cast<std::uint8_t>(block / 2);
        const auto offset = static_cast<std::uint8_t>(block % 2 * 128);
        EXPECT_EQ(master.read_segment(segment, offset, 128), slice(image, block * 128u, 128)) << block;
    }
}

TEST_F(Segmented, ThePrimingByteThenTheBlockAsTheProgramReadsThem)
{
    EXPECT_EQ(master.read_segment(2, 0x80, 1), slice(image, 0x280, 1));
    // The single byte before this moved the word address on to 81h, so the block comes out right
    // only if the second read sets segment and offset afresh.
    EXPECT_EQ(master.read_segment(2, 0x80, 128), slice(image, 0x280, 128));
    EXPECT_EQ(master.read_bytes(0x00, 128), slice(image, 0, 128)) << "block 0 after them";
}

TEST_F(Segmented, EveryStopReturnsThePointerToSegmentZero)
{
    ASSERT_EQ(master.read_segment(3, 0x10, 2), slice(image, 0x310, 2));
    EXPECT_EQ(part.segment_pointer().segment(), 0u);
    EXPECT_EQ(master.read_bytes(0x10, 2), slice(image, 0x10, 2));

    // The segment alone, then its STOP: the next transaction is in segment 0.
    ASSERT_EQ(point_at(1), std::make_pair(true, true));
    EXPECT_EQ(part.segment_pointer().segment(), 1u);
    master.stop();
    EXPECT_EQ(part.segment_pointer().segment(), 0u);
    EXPECT_EQ(master.read_bytes(0x40, 1), slice(image, 0x40, 1));
}

TEST_F(Segmented, RepeatedStartsKeepTheSegmentUntilTheStop)
{
    ASSERT_EQ(point_at(2), std::make_pair(true, true));
    // The START without a STOP before it is what keeps segment 2 while the EEPROM is addressed at
    // A0h and given its word address.
    master.start();
    ASSERT_TRUE(master.write_byte(0xA0));
    ASSERT_TRUE(master.write_byte(0x20));
    master.start();
    ASSERT_TRUE(master.write_byte(0xA1));
    EXPECT_EQ(master.read_byte(true), pattern(0x220));
    // No word address is sent this time: the counter stands at 21h after the last read, and with
    // segment 2 still selected the byte is the one at 0x221.
    master.start();
    ASSERT_TRUE(master.write_byte(0xA1)) << "a current-address read, still segment 2";
    EXPECT_EQ(master.read_byte(true), pattern(0x221));
    master.stop();
    EXPECT_EQ(master.read_current(1), slice(image, 0x22, 1)) << "segment 0 after the STOP";
}

TEST_F(Segmented, OnlyTheWriteAddressOfThePointerIsAcknowledgedAndOneByte)
{
    // 60h is the 7-bit address 30h shifted left with the write bit clear. The others are the same
    // device's read address, the next device's write address, and 30h left unshifted.
    const std::pair<std::uint8_t, bool> cases[] = {{0x60, true}, {0x61, false}, {0x62, false}, {0x30, false}};
    for (const auto &[address, acked] : cases) {
        master.start();
        EXPECT_EQ(master.write_byte(address), acked) << std::hex << int(address);
        master.stop();
    }
    ASSERT_EQ(point_at(1), std::make_pair(true, true));
    // The transaction is still open here, so this is refused as a further data byte, and the
    // pointer must keep the 1 it already took.
    EXPECT_FALSE(master.write_byte(2)) << "a second segment byte";
    EXPECT_EQ(part.segment_pointer().segment(), 1u);
    master.stop();
}

// A segment the part does not have is refused and leaves the pointer where
// it was; a master that goes on regardless reads segment 0.
TEST_F(Segmented, ASegmentBeyondThePartIsNotAcknowledged)
{
    // 1024 bytes make segments 0 to 3, so 4 is the first one missing. A pointer that merely kept
    // the low two bits would turn 5 into 1, and 7Fh and FFh into 3, instead of refusing them.
    for (const std::uint8_t segment :
         {std::uint8_t{4}, std::uint8_t{5}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
        EXPECT_EQ(point_at(segment), std::make_pair(true, false)) << int(segment);
        EXPECT_EQ(part.segment_pointer().segment(), 0u) << int(segment);
        EXPECT_EQ(master.read_bytes(0x05, 1), slice(image, 0x05, 1)) << int(segment);
    }
    EXPECT_EQ(master.read_segment(3, 0xFF, 1), slice(image, 0x3FF, 1)) << "the last segment is there";
}

TEST_F(Segmented, TheCounterIsTheWordAddressAndWrapsInsideItsSegment)
{
    // The word address has eight bits and no carry into the segment: FEh, FFh, 00h, 01h, which
    // leaves the counter at 02h.
    EXPECT_EQ(master.read_segment(1, 0xFE, 4),
              (Bytes{pattern(0x1FE), pattern(0x1FF), pattern(0x100), pattern(0x101)}));
    EXPECT_EQ(part.eeprom().address_counter(), 0x02);
    // Kept across the STOP: a current-address read goes on at word 02h of
    // segment 0.
    EXPECT_EQ(master.read_current(1), slice(image, 0x002, 1));
    // The counter passes from 7Fh to 80h without wrapping at the 128-byte block, so the
    // current-address read goes on at 80h, in segment 0 after the STOP.
    ASSERT_EQ(master.read_segment(3, 0x7F, 1), slice(image, 0x37F, 1));
    EXPECT_EQ(master.read_current(2), slice(image, 0x080, 2));
}

TEST_F(Segmented, WritesThroughThePointerLandInTheirSegmentWithTheirPageRules)
{
    ASSERT_TRUE(master.write_segment(2, 0x0E, {0xC1, 0xC2, 0xC3}));
    Bytes expected = image;
    expected[0x20E] = 0xC1;
    expected[0x20F] = 0xC2;
    expected[0x208] = 0xC3; // the page's low three bits wrap
    // Comparing the whole contents also catches a byte written to the same word address of another
    // segment.
    EXPECT_EQ(contents(), expected);
    EXPECT_EQ(memory, expected) << "the part's cells are the storage it was given";
    ASSERT_TRUE(master.write_bytes(0x0E, {0xD1}));
    expected[0x00E] = 0xD1;
    EXPECT_EQ(contents(), expected) << "a plain write stays in segment 0";
}

TEST_F(Segmented, WriteProtectionCountsOffsetsAcrossSegments)
{
    // 0x300 is the first byte of segment 3, so the two writes fall on either side of the limit:
    // 0x2FF is stored, 0x300 is not. The protected write must still report success, since its
    // bytes are acknowledged and then dropped.
    part.eeprom().set_protected_from(0x300);
    ASSERT_TRUE(master.write_segment(2, 0xFF, {0x11}));
    ASSERT_TRUE(master.write_segment(3, 0x00, {0x22}));
    Bytes expected = image;
    expected[0x2FF] = 0x11;
    EXPECT_EQ(contents(), expected);
}

TEST_F(Segmented, DuringTheWriteCycleThePointerAnswersAndTheEepromDoesNot)
{
    part.eeprom().set_write_cycle_us(100000);
    // The write is sent byte by byte so that the test itself decides when the clock passes the
    // write cycle. The cycle is running once the STOP has been sent.
    master.start();
    ASSERT_TRUE(master.write_byte(0xA0));
    ASSERT_TRUE(master.write_byte(0x05));
    ASSERT_TRUE(master.write_byte(0x77));
    master.stop();
    ASSERT_TRUE(part.eeprom().busy());
    EXPECT_EQ(point_at(1), std::make_pair(true, true));
    master.start();
    EXPECT_FALSE(master.write_byte(0xA0));
    master.stop();
    // This moves the clock by the full 100000 us of the cycle, after which the EEPROM answers
    // again. The 77h went to 0x005, so 0x105 still holds its pattern.
    clock.now += 100000;
    EXPECT_EQ(master.read_segment(1, 0x05, 1), slice(image, 0x105, 1));
}

TEST_F(SegmentedHalfK, TwoSegmentsHoldFourBlocks)
{
    EXPECT_EQ(master.read_segment(1, 0x80, 128), slice(image, 0x180, 128));
    // Segments 0 and 1 make up the 512 bytes, so 2, which the 1024-byte part accepts, is refused
    // here.
    EXPECT_EQ(point_at(2), std::make_pair(true, false));
    master.stop();
}

// Parts of 256 bytes or fewer have no segment pointer: 60h is not
// acknowledged, and they behave as a 24C01 or 24C02 alone.
TEST(SmallDisplayEeprom, HasNoSegmentPointer)
{
    for (const std::size_t size : {std::size_t{128}, std::size_t{256}}) {
        Bytes memory = patterned(size);
        FakeClock clock;
        DisplayEeprom part(memory.data(), memory.size(), clock);
        I2cBusDecoder bus(&part);
        DecoderLines lines(bus, clock);
        BusMaster master(lines);
        EXPECT_FALSE(part.has_segment_pointer()) << size;
        // A read whose pointer address is refused returns no bytes, even for segment 0.
        EXPECT_TRUE(master.read_segment(0, 0x00, 1).empty()) << size << ": 60h acknowledged";
        master.start();
        EXPECT_FALSE(master.write_byte(0x61)) << size;
        master.stop();
        // Three bytes from 7Eh cross the 128-byte mark: the smaller part wraps to word 0, the
        // larger goes on to 80h.
        EXPECT_EQ(master.read_bytes(0x7E, 3),
                  (Bytes{pattern(0x7E), pattern(0x7F), pattern(size == 128 ? 0 : 0x80)}))
            << size;
    }
}

TEST(DisplayEepromSizes, OnlyWholeSegmentsBeyond256Bytes)
{
    // The valid sizes are 128, and multiples of 256 up to 128 segments, or 32768. 384 fails as one
    // and a half segments, 33024 as 129 of them.
    const std::pair<std::size_t, bool> cases[] = {
        {0, false},    {1, false},    {127, false},  {128, true},    {129, false},
        {255, false},  {256, true},   {384, false},  {512, true},    {768, true},
        {1000, false}, {32512, true}, {32768, true}, {32769, false}, {33024, false},
    };
    for (const auto &[size, valid] : cases)
        EXPECT_EQ(Eeprom24c02::valid_size(size), valid) << size;
}

// Storage of a size no part has is used as the largest part it holds.
TEST(DisplayEepromSizes, StorageOfAnotherSizeIsCutToAWholePart)
{
    // 200 bytes hold a 128-byte part, and 1000 hold three segments, 768. 100 bytes hold no part at
    // all, so the result is a 256-byte one that reads FFh and not the 42h of the storage given.
    const std::pair<std::size_t, std::size_t> cases[] = {
        {100, 256}, {200, 128}, {300, 256}, {1000, 768}, {40000, 32768},
    };
    for (const auto &[given, size] : cases) {
        Bytes memory(given, 0x42);
        FakeClock clock;
        const DisplayEeprom part(memory.data(), memory.size(), clock);
        const auto contents = part.eeprom().contents();
        ASSERT_EQ(contents.size(), size) << given;
        EXPECT_EQ(contents[0], given < 128 ? 0xFF : 0x42) << given << ": erased when too small";
        EXPECT_EQ(part.has_segment_pointer(), size > 256) << given;
    }
}

// The fault that makes two reads of one block differ.
TEST_F(Segmented, AnUnsteadyByteGivesItsValueOnceThenBitZeroInverted)
{
    // 0x183 is segment 1, word 83h, hence index 3 of a block read from 80h. Its stored CAh comes
    // back once, then as CBh.
    part.eeprom().set_unsteady_byte(0x183);
    const Bytes first = master.read_segment(1, 0x80, 128);
    EXPECT_EQ(first, slice(image, 0x180, 128));
    Bytes later = first;
    later[3] ^= 0x01;
    EXPECT_EQ(master.read_segment(1, 0x80, 128), later);
    EXPECT_EQ(master.read_segment(1, 0x83, 1), slice(later, 3, 1)) << "every later read";
    // The fault belongs to the full offset, not to the word address, so 0x083 is unaffected.
    EXPECT_EQ(master.read_bytes(0x83, 1), slice(image, 0x083, 1)) << "segment 0's byte there is steady";
    EXPECT_EQ(contents(), image) << "nothing stored changes";
}

} // namespace
