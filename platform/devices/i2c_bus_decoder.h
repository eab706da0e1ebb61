// Turns the DDC line levels the master drives into I2C bus events for the
// device behind them, and drives SDA on that device's behalf.
//
// The bus is open-drain and wired-AND: SDA is low when the master or the
// device pulls it low; only the master drives SCL. START is SDA falling while
// SCL is high, STOP is SDA rising while SCL is high. The device samples SDA on
// SCL rising edges and changes its own SDA output only while SCL is low.
#pragma once

#include <cstdint>

// A device on the bus, seen at byte level. The decoder calls these at the
// moments a real part would act on the bits.
class I2cTarget {
public:
    virtual ~I2cTarget() = default;
    // START or repeated START seen on the bus.
    virtual void on_start() = 0;
    // STOP seen on the bus.
    virtual void on_stop() = 0;
    // First byte after a START (address and direction bit); true acknowledges.
    virtual bool on_address(std::uint8_t address_byte) = 0;
    // A data byte written by the master; true acknowledges. Called when the
    // eighth bit has been clocked in, before the acknowledge is driven.
    virtual bool on_write(std::uint8_t data) = 0;
    // The next byte to shift out to the master, fetched when the master is
    // about to clock in its first bit; -1 when it cannot be fetched.
    virtual int on_read() = 0;
    // The master's acknowledge (true) or not-acknowledge after a read byte.
    virtual void on_master_ack(bool ack) = 0;
};

class I2cBusDecoder {
public:
    // target may be null: nothing answers on the bus.
    explicit I2cBusDecoder(I2cTarget *target);

    // The level the master drives (true = released/high). Defined below:
    // a read of a block makes some 6,000 of these calls and samples, and
    // most change a level that no event follows.
    void set_scl(bool high);
    void set_sda(bool high);

    // Bus levels as a sampler sees them.
    bool scl() const { return master_scl_; }
    bool sda() const { return master_sda_ && device_sda_ && !stuck_low_; }

    // True while the byte being shifted out to the master could not be
    // fetched (on_read returned -1): every SDA sample of it fails.
    bool sample_fails() const { return phase_ == Phase::transmit && fetch_failed_; }

    // A broken display holding SDA low whatever anyone drives.
    void set_sda_stuck_low(bool stuck);

private:
    void on_start_condition();
    void on_stop_condition();
    void on_scl_rising();
    void on_scl_falling();
    void receive_bit();
    void end_ack_out();
    void begin_transmit();
    void transmit_next_bit();

    enum class Phase { idle, receive, ack_out, transmit, ack_in, ignore };

    I2cTarget *target_;
    bool master_scl_ = true;
    bool master_sda_ = true;
    bool device_sda_ = true;
    bool stuck_low_ = false;
    Phase phase_ = Phase::idle;
    bool first_byte_ = false;
    bool reading_ = false;
    bool ack_ = false;
    bool fetch_failed_ = false;
    int bit_count_ = 0;
    std::uint8_t shift_ = 0;
};

// SDA does not follow SCL, so an SCL change is an edge and nothing else.
inline void I2cBusDecoder::set_scl(bool high)
{
    if (high == master_scl_)
        return;
    master_scl_ = high;
    if (target_ == nullptr)
        return;
    // A byte shifted out to the master, most of a read, stays here: the
    // rising edge counts the bit, the falling edge drives the next.
    if (phase_ == Phase::transmit && bit_count_ < 8) {
        if (high)
            ++bit_count_;
        else
            device_sda_ = ((shift_ << bit_count_) & 0x80) != 0;
        return;
    }
    if (high)
        on_scl_rising();
    else
        on_scl_falling();
}

// An SDA change on the bus is START or STOP while SCL is high, and no event
// while it is low.
inline void I2cBusDecoder::set_sda(bool high)
{
    if (!master_scl_ || target_ == nullptr) {
        master_sda_ = high;
        return;
    }
    const bool old_sda = sda();
    master_sda_ = high;
    const bool new_sda = sda();
    if (old_sda == new_sda)
        return;
    if (new_sda)
        on_stop_condition();
    else
        on_start_condition();
}
