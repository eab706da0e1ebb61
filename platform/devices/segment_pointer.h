// The segment pointer of a display EEPROM larger than 256 bytes: a
// write-only device at address byte 60h (61h, a read, is never
// acknowledged) that picks the 256-byte segment of the EEPROM the A0h/A1h
// transactions after it address, until the next STOP.
//
// A master reads segment N as one sequence without a STOP: START, 60h, N,
// repeated START, A0h, word address, repeated START, A1h, data..., STOP.
// - the pointer takes one data byte after its address; a second one is not
//   acknowledged and changes nothing;
// - a segment the part does not have is not acknowledged, and the pointer
//   keeps the segment it had (0, unless this sequence set another before);
// - a repeated START keeps the segment; every STOP returns it to 0.
#pragma once

#include <cstdint>

#include "i2c_bus_decoder.h"

class SegmentPointer final : public I2cTarget {
public:
    static constexpr std::uint8_t write_address = 0x60;

    // A pointer in front of a part of `segments` segments of 256 bytes.
    explicit SegmentPointer(unsigned segments) : segments_(segments) {}

    unsigned segment() const { return segment_; }

    void on_start() override { step_ = Step::idle; }
    void on_stop() override;
    bool on_address(std::uint8_t address_byte) override;
    bool on_write(std::uint8_t data) override;
    int on_read() override { return -1; }
    void on_master_ack(bool) override {}

private:
    enum class Step { idle, segment, taken };

    unsigned segments_;
    unsigned segment_ = 0;
    Step step_ = Step::idle;
};
