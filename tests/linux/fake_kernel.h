// A stand-in for the kernel side of an i2c-dev adapter with a 24C02-style
// EEPROM bound at 50h: it records every SMBus transfer and can be told to
// fail any of them with an errno. On an adapter with plain I2C, a display's
// E-DDC segment pointer at 30h selects further 256-byte segments.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libi2c_device.h"
#include "smbus_device.h"

struct FakeKernel {
    std::array<std::uint8_t, 256> memory{};
    std::uint8_t pointer = 0;   // the EEPROM's address counter
    bool write_protect = false; // acknowledges writes, stores nothing
    // The block transfers the adapter offers (0: none), as smbus_device.h.
    unsigned block_read_limit = 0;
    unsigned block_write_limit = 0;
    // The part's page buffer: a block write wraps within pages of this size,
    // as a 24Cxx's address counter does.
    unsigned page_buffer = 8;
    // Plain I2C transfers (I2C_FUNC_I2C), and the display's segment pointer;
    // without one, a message to 30h is not acknowledged (ENXIO).
    bool plain_i2c = false;
    bool segment_pointer = true;
    // Segments 1 to 3; memory is segment 0. Other segments read FFh.
    std::array<std::array<std::uint8_t, 256>, 3> upper_segments{};
    // "receive", "read 05", "write 05 7F", "read block 00 32", "write block 08 8",
    // and for a plain I2C transfer its messages: "i2c [30 w 01] [50 w 80] [50 r 128]"
    std::vector<std::string> transfers;
    // errno to fail a transfer with (by its text above), or 0 to perform it.
    std::function<int(const std::string &transfer)> fail_with;

    // The transfers joined with "; ".
    std::string log() const;
};

// A device on the fake kernel; the kernel outlives the devices opened on it.
class FakeSmbusDevice : public SmbusDevice {
public:
    // node_fd, when not -1, stands for the open /dev/i2c-N: it is closed
    // with the device.
    explicit FakeSmbusDevice(FakeKernel &kernel, int node_fd = -1);
    ~FakeSmbusDevice() override;
    FakeSmbusDevice(const FakeSmbusDevice &) = delete;
    FakeSmbusDevice &operator=(const FakeSmbusDevice &) = delete;
    int receive_byte() override;
    int read_byte_data(std::uint8_t command) override;
    int write_byte_data(std::uint8_t command, std::uint8_t value) override;
    unsigned block_read_limit() const override { return kernel_.block_read_limit; }
    unsigned block_write_limit() const override { return kernel_.block_write_limit; }
    int read_block(std::uint8_t offset, std::uint8_t *data, unsigned count) override;
    int write_block(std::uint8_t offset, const std::uint8_t *data, unsigned count) override;
    bool plain_i2c() const override { return kernel_.plain_i2c; }
    int plain_transfer(const I2cMessage *messages, unsigned count) override;

private:
    int perform(const I2cMessage &message, unsigned &segment);
    int failure(const std::string &transfer);
    FakeKernel &kernel_;
    int node_fd_;
};

// Opens devices on the fake kernel, or refuses with a given reason.
class FakeOpener : public SmbusOpener {
public:
    explicit FakeOpener(FakeKernel &kernel);
    SmbusOpenResult open(unsigned adapter) override;

    std::string refuse_with; // non-empty: every open fails so
    // Non-empty: a file that stands for the adapter's node; each open opens
    // it and locks it as the real opener locks /dev/i2c-N.
    std::string node_file;
    // Non-zero: binding address 50h fails with this errno, as the real
    // opener's I2C_SLAVE does (EBUSY while a kernel driver holds it), and the
    // reason is the real opener's, its driver looked up under devices_folder.
    int bind_error = 0;
    std::filesystem::path devices_folder;
    std::vector<unsigned> opened; // adapters asked for, in order

private:
    FakeKernel &kernel_;
};
