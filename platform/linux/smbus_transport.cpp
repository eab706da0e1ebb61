#include "smbus_transport.h"

#include <utility>

SmbusTransport::SmbusTransport(SmbusDevice &device, OsErrorLog &log, std::string device_name)
    : device_(device), log_(log), device_name_(std::move(device_name))
{
}

void SmbusTransport::on_start()
{
    selected_ = Selected::none;
    offset_pending_ = false;
}

void SmbusTransport::on_stop()
{
    selected_ = Selected::none;
    offset_pending_ = false;
}

bool SmbusTransport::on_address(std::uint8_t address_byte)
{
    selected_ = Selected::none;
    offset_pending_ = false;
    if (address_byte != write_address && address_byte != read_address)
        return false;
    if (!kernel_ok(probe()))
        return false;
    if (address_byte == write_address) {
        selected_ = Selected::writing;
        offset_pending_ = true;
    } else {
        selected_ = Selected::reading;
    }
    return true;
}

bool SmbusTransport::on_write(std::uint8_t data)
{
    if (selected_ != Selected::writing)
        return false;
    if (offset_pending_) {
        offset_ = data;
        offset_pending_ = false;
        return true;
    }
    if (!kernel_ok(device_.write_byte_data(offset_, data)))
        return false;
    write_pending_ = true;
    ++offset_;
    return true;
}

int SmbusTransport::on_read()
{
    if (selected_ != Selected::reading)
        return -1;
    const int result = device_.read_byte_data(offset_);
    if (!kernel_ok(result))
        return -1;
    ++offset_;
    return result & 0xFF;
}

void SmbusTransport::on_master_ack(bool) {}

void SmbusTransport::finish()
{
    if (poll_clock_ != nullptr && write_pending_)
        kernel_ok(probe());
}

int SmbusTransport::probe()
{
    int result = device_.receive_byte();
    if (poll_clock_ != nullptr) {
        const std::int64_t first_try = poll_clock_->now_us();
        std::int64_t this_try = first_try;
        while (result < 0 && this_try - first_try < poll_timeout_us) {
            poll_clock_->pause_us(poll_interval_us);
            this_try = poll_clock_->now_us();
            result = device_.receive_byte();
        }
    }
    if (result >= 0)
        write_pending_ = false;
    return result;
}

bool SmbusTransport::kernel_ok(int result)
{
    if (result >= 0)
        return true;
    log_.report_errno(device_name_, -result);
    return false;
}
