// The program's waits kept for the kernel's transfers: on i2c-dev the line
// calls are decoded in the program and the kernel clocks each transfer on
// the wire, so nothing reaches the bus between two transfers and a wait only
// has to have passed by the next one. A paced device makes every transfer of
// the device it holds, and the closing of it (which lets another program
// have the bus), only once the run's deadline (real_wait.h) has passed.
#pragma once

#include <memory>

#include "libi2c_device.h"
#include "real_wait.h"
#include "smbus_device.h"

class PacedDevice : public SmbusDevice {
public:
    PacedDevice(std::unique_ptr<SmbusDevice> device, WaitDeadline &deadline);
    ~PacedDevice() override;
    PacedDevice(const PacedDevice &) = delete;
    PacedDevice &operator=(const PacedDevice &) = delete;

    int receive_byte() override;
    int read_byte_data(std::uint8_t command) override;
    int write_byte_data(std::uint8_t command, std::uint8_t value) override;
    unsigned block_read_limit() const override { return device_->block_read_limit(); }
    unsigned block_write_limit() const override { return device_->block_write_limit(); }
    int read_block(std::uint8_t offset, std::uint8_t *data, unsigned count) override;
    int write_block(std::uint8_t offset, const std::uint8_t *data, unsigned count) override;
    bool plain_i2c() const override { return device_->plain_i2c(); }
    int plain_transfer(const I2cMessage *messages, unsigned count) override;

private:
    // Waits for the deadline, makes the transfer, and counts the waits after
    // it from its end.
    template <typename Transfer> int paced(Transfer transfer);

    std::unique_ptr<SmbusDevice> device_;
    WaitDeadline &deadline_;
};

// Opens devices with another opener and hands each out paced.
class PacedOpener : public SmbusOpener {
public:
    PacedOpener(SmbusOpener &opener, WaitDeadline &deadline) : opener_(opener), deadline_(deadline) {}
    SmbusOpenResult open(unsigned adapter) override;

private:
    SmbusOpener &opener_;
    WaitDeadline &deadline_;
};
