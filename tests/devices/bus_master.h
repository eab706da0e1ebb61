// An I2C master that moves the two lines in exactly the sequences the
// program's bus signalling uses (start, stop, written bit, read bit and the
// waits between them), over any way of setting and sampling the lines.
#pragma once

#include <cstdint>
#include <vector>

class LineDriver {
public:
    virtual ~LineDriver() = default;
    // Each returns false when the line operation fails.
    virtual bool set_scl(bool high) = 0;
    virtual bool set_sda(bool high) = 0;
    // The SDA level, or -1 when sampling fails.
    virtual int sample_sda() = 0;
    virtual void wait_ms(unsigned n) = 0;
};

class BusMaster {
public:
    explicit BusMaster(LineDriver &lines) : lines_(lines) {}

    void start();
    void stop();
    void write_bit(bool bit);
    int read_bit();                      // the level, or -1
    bool write_byte(std::uint8_t value); // true when acknowledged
    std::uint8_t read_byte(bool last);

    // START, A0h, offset, data..., STOP, the 50 ms wait; true when every
    // byte was acknowledged.
    bool write_bytes(std::uint8_t offset, const std::vector<std::uint8_t> &data);
    // START, A0h, offset, repeated START, A1h, count bytes, STOP; empty
    // when a byte was not acknowledged.
    std::vector<std::uint8_t> read_bytes(std::uint8_t offset, std::size_t count);
    // START, A1h, count bytes, STOP: reads from the address counter.
    std::vector<std::uint8_t> read_current(std::size_t count);
    // One sequence through the segment pointer: START, 60h, segment,
    // repeated START, A0h, offset, repeated START, A1h, count bytes, STOP;
    // empty when a byte was not acknowledged.
    std::vector<std::uint8_t> read_segment(std::uint8_t segment, std::uint8_t offset, std::size_t count);
    // START, 60h, segment, repeated START, A0h, offset, data..., STOP, the
    // 50 ms wait; true when every byte was acknowledged.
    bool write_segment(std::uint8_t segment, std::uint8_t offset, const std::vector<std::uint8_t> &data);

private:
    LineDriver &lines_;
};
