// The kernel side of one I2C adapter with a slave address already bound,
// reduced to the three SMBus transfers the EDID transport needs. Each returns
// the byte read (0 to 255) or 0 for a write, and a negated errno on failure,
// as libi2c does.
#pragma once

#include <cstdint>

class SmbusDevice {
public:
    virtual ~SmbusDevice() = default;
    virtual int receive_byte() = 0;
    virtual int read_byte_data(std::uint8_t command) = 0;
    virtual int write_byte_data(std::uint8_t command, std::uint8_t value) = 0;
};
