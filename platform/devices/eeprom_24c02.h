// A 24C02-style serial EEPROM (24C01 when given a 128-byte image) as the
// device behind the bus decoder, answering at A0h (write) and A1h (read).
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
//   and wrap from the last byte to 0;
// - write protected: every byte is acknowledged, nothing is stored and no
//   write cycle follows.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "i2c_bus_decoder.h"
#include "microsecond_clock.h"

class Eeprom24c02 final : public I2cTarget {
public:
    static constexpr std::uint8_t write_address = 0xA0;
    static constexpr std::uint8_t read_address = 0xA1;
    static constexpr unsigned page_size = 8;
    static constexpr std::uint64_t default_write_cycle_us = 5000;

    // image holds 128 bytes (a 24C01) or 256 (a 24C02); any other size is
    // taken as 256 bytes, padded with erased bytes (FFh) or cut.
    Eeprom24c02(std::span<const std::uint8_t> image, const MicrosecondClock &clock);

    void set_write_protect(bool on) { write_protect_ = on; }
    // Offsets from `offset` up keep their bytes (a part whose upper half
    // the WP pin protects, say); 256 protects none.
    void set_protected_from(unsigned offset) { protected_from_ = offset; }
    void set_write_cycle_us(std::uint64_t us) { write_cycle_us_ = us; }

    std::span<const std::uint8_t> contents() const { return {memory_.data(), size_}; }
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

    std::uint8_t wrap(unsigned address) const { return static_cast<std::uint8_t>(address & (size_ - 1)); }
    void store_page();

    const MicrosecondClock &clock_;
    std::array<std::uint8_t, 256> memory_{};
    unsigned size_ = 256;
    std::uint8_t counter_ = 0;
    Step step_ = Step::idle;
    std::uint8_t page_base_ = 0;
    std::array<std::uint8_t, page_size> page_{};
    unsigned page_dirty_ = 0; // bit i: page_[i] holds a byte for page_base_ + i
    bool write_protect_ = false;
    unsigned protected_from_ = 256;
    std::uint64_t write_cycle_us_ = default_write_cycle_us;
    std::uint64_t busy_until_us_ = 0;
};
