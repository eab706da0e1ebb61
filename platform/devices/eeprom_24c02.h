// A 24C02-style serial EEPROM (24C01 when given a 128-byte image) as the
// device behind the bus decoder, answering at A0h (write) and A1h (read).
// A larger part (whole 256-byte segments, up to 32 KiB) is a row of such
// segments, of which a segment pointer (segment_pointer.h) picks one for
// the transactions until the next STOP; without one, segment 0.
//
// Behaviour follows the part:
// - a write transaction is START, A0h, word address, data bytes, STOP; the
//   data go to an 8-byte page buffer whose low three address bits wrap, so
//   more than 8 bytes overwrite the first ones; the buffer is stored at the
//   STOP, and then the part is busy for its write cycle, during which it
//   does not acknowledge its address;
// - a START before the STOP (repeated START) abandons the buffered data; a
//   STOP with no data byte (word address only) stores nothing and starts no
//   write cycle; a byte cut short by a STOP is dropped, the whole bytes
//   before it are stored;
// - reads start at the address counter, which is kept between transactions,
//   and wrap from the last byte to 0; the counter is the word address, 8
//   bits, so in a larger part it wraps inside the segment addressed (from
//   the segment's last byte to its first) and is kept as it is when the
//   segment changes;
// - write protected: every byte is acknowledged, nothing is stored and no
//   write cycle follows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "i2c_bus_decoder.h"
#include "microsecond_clock.h"

class SegmentPointer;

class Eeprom24c02 final : public I2cTarget {
public:
    static constexpr std::uint8_t write_address = 0xA0;
    static constexpr std::uint8_t read_address = 0xA1;
    static constexpr unsigned page_size = 8;
    static constexpr unsigned segment_size = 256;
    static constexpr unsigned max_size = 32768; // 128 segments
    static constexpr unsigned no_offset = 0xFFFFFFFFu;
    static constexpr std::uint64_t default_write_cycle_us = 5000;

    // Whether a part may hold this many bytes: 128, 256, or whole segments
    // up to max_size.
    static bool valid_size(std::size_t size);

    // image holds 128 bytes (a 24C01) or 256 (a 24C02), kept in the part
    // itself; any other size is taken as 256 bytes, padded with erased bytes
    // (FFh) or cut.
    Eeprom24c02(std::span<const std::uint8_t> image, const MicrosecondClock &clock);

    // A part whose memory is the caller's storage, which holds the image
    // and must outlive the part. A size that valid_size refuses is taken
    // as the largest valid size it holds (a storage of fewer than 128
    // bytes gives a 256-byte part of erased bytes in the part itself).
    Eeprom24c02(std::uint8_t *storage, std::size_t size, const MicrosecondClock &clock);

    Eeprom24c02(const Eeprom24c02 &) = delete;
    Eeprom24c02 &operator=(const Eeprom24c02 &) = delete;

    void set_write_protect(bool on) { write_protect_ = on; }
    // Offsets from `offset` up keep their bytes (a part whose upper half
    // the WP pin protects, say); no_offset, or any offset past the part,
    // protects none.
    void set_protected_from(unsigned offset) { protected_from_ = offset; }
    void set_write_cycle_us(std::uint64_t us) { write_cycle_us_ = us; }
    // The segment pointer in front of the part (null: none, segment 0).
    void set_segment_pointer(const SegmentPointer *pointer) { pointer_ = pointer; }
    // A fault of the display: the byte at `offset` gives its stored value
    // on its first read and that value with bit 0 inverted on every later
    // one (no_offset: none). What is stored is never changed by it.
    void set_unsteady_byte(unsigned offset)
    {
        unsteady_offset_ = offset;
        unsteady_read_ = false;
    }

    std::span<const std::uint8_t> contents() const { return {memory_, size_}; }
    std::uint8_t address_counter() const { return counter_; }
    bool busy() const;

    void on_start() override;
    void on_stop() override;
    bool on_address(std::uint8_t address_byte) override;
    bool on_write(std::uint8_t data) override;
    int on_read() override;
    void on_master_ack(bool ack) override;

private:
    enum class Step { idle, word_address, data, reading };

    std::uint8_t wrap(unsigned address) const
    {
        return static_cast<std::uint8_t>(size_ == 128 ? address & 0x7F : address & 0xFF);
    }
    unsigned addressed_segment_base() const;
    void store_page();

    const MicrosecondClock &clock_;
    std::array<std::uint8_t, segment_size> own_memory_{};
    std::uint8_t *memory_ = own_memory_.data();
    unsigned size_ = 256;
    const SegmentPointer *pointer_ = nullptr;
    unsigned segment_base_ = 0; // offset of the segment this transaction addresses
    std::uint8_t counter_ = 0;
    Step step_ = Step::idle;
    std::uint8_t page_base_ = 0;
    std::array<std::uint8_t, page_size> page_{};
    unsigned page_dirty_ = 0; // bit i: page_[i] holds a byte for page_base_ + i
    bool write_protect_ = false;
    unsigned protected_from_ = no_offset;
    unsigned unsteady_offset_ = no_offset;
    bool unsteady_read_ = false;
    std::uint64_t write_cycle_us_ = default_write_cycle_us;
    std::uint64_t busy_until_us_ = 0;
};
