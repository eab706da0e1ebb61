// The kernel side of one I2C adapter with a slave address already bound,
// reduced to the transfers the EDID transport needs. Each returns the byte
// read (0 to 255), the count moved for a block, or 0 for a write, and a
// negated errno on failure, as libi2c does.
//
// The block transfers are offered only where the adapter can make them:
// - plain I2C (I2C_FUNC_I2C): a read is one combined transfer (the offset
//   written, the bytes read, one STOP) of any length up to 256; a write is
//   one transfer of the offset and the bytes;
// - SMBus I2C block reads and writes: up to 32 bytes a transfer;
// - neither: no block transfers at all (the limits below are 0).
//
// Plain I2C also carries the transfers of the E-DDC segment pointer, a
// write-only device at 30h that selects which 256-byte segment of the EDID
// the EEPROM at 50h serves until the transfer's STOP.
#pragma once

#include <cerrno>
#include <cstdint>

// The only two 7-bit addresses ever sent to the kernel.
constexpr std::uint8_t eeprom_device_address = 0x50;
constexpr std::uint8_t segment_pointer_address = 0x30;

// One message of a plain I2C transfer: bytes written to or read from a
// 7-bit address.
struct I2cMessage {
    std::uint8_t address;
    bool read;
    std::uint8_t *data;
    unsigned length;
};

class SmbusDevice {
public:
    virtual ~SmbusDevice() = default;
    virtual int receive_byte() = 0;
    virtual int read_byte_data(std::uint8_t command) = 0;
    virtual int write_byte_data(std::uint8_t command, std::uint8_t value) = 0;

    // The most bytes one block transfer moves (0: none is offered).
    virtual unsigned block_read_limit() const { return 0; }
    virtual unsigned block_write_limit() const { return 0; }
    // count bytes from offset, within the limit above; returns count.
    virtual int read_block(std::uint8_t offset, std::uint8_t *data, unsigned count)
    {
        (void)offset, (void)data, (void)count;
        return -EOPNOTSUPP;
    }
    // count bytes written from offset, within the limit above; returns 0.
    virtual int write_block(std::uint8_t offset, const std::uint8_t *data, unsigned count)
    {
        (void)offset, (void)data, (void)count;
        return -EOPNOTSUPP;
    }

    // Whether the adapter makes plain I2C transfers (I2C_FUNC_I2C).
    virtual bool plain_i2c() const { return false; }
    // The messages as one plain I2C transfer: START, each message after a
    // repeated START, one STOP at the end. Messages go to 30h (writes only)
    // and 50h, nowhere else, and each write is a single byte (a segment or an
    // offset): EEPROM data is never written this way. Returns 0.
    virtual int plain_transfer(const I2cMessage *messages, unsigned count)
    {
        (void)messages, (void)count;
        return -EOPNOTSUPP;
    }
};
