#include "i2c_bus_decoder.h"

// Byte framing seen from the device:
//   receive   8 bits clocked in on SCL rising edges (address or data byte);
//   ack_out   the device's acknowledge, driven from the falling edge after
//             the eighth bit until the falling edge of the ninth clock;
//   transmit  8 bits driven out, each changed on a falling edge;
//   ack_in    the master's acknowledge, sampled on the ninth rising edge;
//   idle      no START seen since the last STOP;
//   ignore    not addressed, or not acknowledged: wait for START or STOP.

I2cBusDecoder::I2cBusDecoder(I2cTarget *target) : target_(target) {}

// A fault of the display, present from the moment it is set: its edge is no
// START or STOP.
void I2cBusDecoder::set_sda_stuck_low(bool stuck)
{
    stuck_low_ = stuck;
}

void I2cBusDecoder::on_start_condition()
{
    phase_ = Phase::receive;
    first_byte_ = true;
    reading_ = false;
    fetch_failed_ = false;
    bit_count_ = 0;
    shift_ = 0;
    device_sda_ = true;
    target_->on_start();
}

void I2cBusDecoder::on_stop_condition()
{
    phase_ = Phase::idle;
    fetch_failed_ = false;
    device_sda_ = true;
    target_->on_stop();
}

void I2cBusDecoder::on_scl_rising()
{
    switch (phase_) {
    case Phase::receive: receive_bit(); break;
    case Phase::transmit: ++bit_count_; break;
    case Phase::ack_in:
        ack_ = !sda();
        target_->on_master_ack(ack_);
        break;
    case Phase::idle:
    case Phase::ack_out:
    case Phase::ignore: break;
    }
}

void I2cBusDecoder::receive_bit()
{
    if (bit_count_ >= 8)
        return;
    shift_ = static_cast<std::uint8_t>((shift_ << 1) | (sda() ? 1 : 0));
    ++bit_count_;
    if (bit_count_ < 8)
        return;
    if (first_byte_) {
        reading_ = (shift_ & 1) != 0;
        ack_ = target_->on_address(shift_);
    } else {
        ack_ = target_->on_write(shift_);
    }
}

void I2cBusDecoder::on_scl_falling()
{
    switch (phase_) {
    case Phase::receive:
        if (bit_count_ == 8) {
            phase_ = Phase::ack_out;
            device_sda_ = !ack_;
        }
        break;
    case Phase::ack_out: end_ack_out(); break;
    case Phase::transmit: transmit_next_bit(); break;
    case Phase::ack_in:
        if (ack_)
            begin_transmit();
        else
            phase_ = Phase::ignore;
        break;
    case Phase::idle:
    case Phase::ignore: break;
    }
}

void I2cBusDecoder::end_ack_out()
{
    device_sda_ = true;
    const bool was_address = first_byte_;
    first_byte_ = false;
    if (!ack_) {
        phase_ = Phase::ignore;
    } else if (was_address && reading_) {
        begin_transmit();
    } else {
        phase_ = Phase::receive;
        bit_count_ = 0;
        shift_ = 0;
    }
}

void I2cBusDecoder::begin_transmit()
{
    const int next = target_->on_read();
    fetch_failed_ = next < 0;
    shift_ = fetch_failed_ ? std::uint8_t{0xFF} : static_cast<std::uint8_t>(next);
    bit_count_ = 0;
    phase_ = Phase::transmit;
    device_sda_ = (shift_ & 0x80) != 0;
}

void I2cBusDecoder::transmit_next_bit()
{
    if (bit_count_ < 8) {
        device_sda_ = ((shift_ << bit_count_) & 0x80) != 0;
        return;
    }
    device_sda_ = true;
    fetch_failed_ = false;
    phase_ = Phase::ack_in;
}
