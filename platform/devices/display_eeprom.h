// The EEPROM of a display output as the bus decoder sees it: a 24C02-style
// part (eeprom_24c02.h) and, when it holds more than 256 bytes, the segment
// pointer at 60h in front of it (segment_pointer.h). A part of 256 bytes or
// fewer has no segment pointer: 60h is not acknowledged, and the bus sees
// the 24C02 alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "eeprom_24c02.h"
#include "i2c_bus_decoder.h"
#include "microsecond_clock.h"
#include "segment_pointer.h"

class DisplayEeprom final : public I2cTarget {
public:
    // A part of 128 or 256 bytes kept in itself (see Eeprom24c02).
    DisplayEeprom(std::span<const std::uint8_t> image, const MicrosecondClock &clock);
    // A part whose memory is the caller's storage (see Eeprom24c02).
    DisplayEeprom(std::uint8_t *storage, std::size_t size, const MicrosecondClock &clock);

    DisplayEeprom(const DisplayEeprom &) = delete;
    DisplayEeprom &operator=(const DisplayEeprom &) = delete;

    Eeprom24c02 &eeprom() { return eeprom_; }
    const Eeprom24c02 &eeprom() const { return eeprom_; }
    bool has_segment_pointer() const { return has_pointer_; }
    const SegmentPointer &segment_pointer() const { return pointer_; }

    void on_start() override;
    void on_stop() override;
    bool on_address(std::uint8_t address_byte) override;
    bool on_write(std::uint8_t data) override;
    int on_read() override;
    void on_master_ack(bool ack) override;

private:
    void attach_pointer();

    Eeprom24c02 eeprom_;
    SegmentPointer pointer_;
    bool has_pointer_ = false;
    I2cTarget *addressed_ = nullptr; // the device that acknowledged its address
};
