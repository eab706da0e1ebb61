// An adapter in memory in place of the kernel's, linked into a copy of the
// static program so that a run can be traced on a machine with no display:
// it answers as i2c-stub does (byte, byte-data and 32-byte I2C block
// transfers), or, with DDCEDID_TRACE_ADAPTER=i2c in the environment, as a
// graphics card's DDC bus does (plain I2C). The EEPROM holds a base block
// whose checksum is right. It stands for the whole kernel opener
// (libi2c_device.cpp), which the copy therefore does not contain.
#include "libi2c_device.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::uint8_t eeprom[256];
unsigned pointer = 0;

struct Contents {
    Contents()
    {
        const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        std::memcpy(eeprom, header, sizeof header);
        unsigned sum = 0;
        for (unsigned i = 8; i < 127; ++i)
            eeprom[i] = static_cast<std::uint8_t>(i * 7);
        for (unsigned i = 0; i < 127; ++i)
            sum += eeprom[i];
        eeprom[127] = static_cast<std::uint8_t>(256 - (sum & 0xFF));
    }
} contents;

class MemoryAdapter : public SmbusDevice {
public:
    explicit MemoryAdapter(bool plain) : plain_(plain) {}
    int receive_byte() override { return eeprom[pointer++ & 0xFF]; }
    int read_byte_data(std::uint8_t offset) override
    {
        pointer = offset + 1u;
        return eeprom[offset];
    }
    int write_byte_data(std::uint8_t offset, std::uint8_t value) override
    {
        eeprom[offset] = value;
        pointer = offset + 1u;
        return 0;
    }
    unsigned block_read_limit() const override { return plain_ ? 256 : 32; }
    unsigned block_write_limit() const override { return plain_ ? 256 : 32; }
    int read_block(std::uint8_t offset, std::uint8_t *data, unsigned count) override
    {
        for (unsigned i = 0; i < count; ++i)
            data[i] = eeprom[(offset + i) & 0xFF];
        pointer = offset + count;
        return static_cast<int>(count);
    }
    int write_block(std::uint8_t offset, const std::uint8_t *data, unsigned count) override
    {
        for (unsigned i = 0; i < count; ++i)
            eeprom[(offset + i) & 0xFF] = data[i];
        pointer = offset + count;
        return 0;
    }
    bool plain_i2c() const override { return plain_; }
    int plain_transfer(const I2cMessage *messages, unsigned count) override
    {
        for (unsigned m = 0; m < count; ++m) {
            const I2cMessage &message = messages[m];
            if (message.address != eeprom_device_address)
                continue;
            if (!message.read) {
                pointer = message.data[0];
                continue;
            }
            for (unsigned i = 0; i < message.length; ++i)
                message.data[i] = eeprom[pointer++ & 0xFF];
        }
        return 0;
    }

private:
    bool plain_;
};

} // namespace

std::string i2c_device_path(unsigned adapter)
{
    return "/dev/i2c-" + std::to_string(adapter);
}

LibI2cOpener::LibI2cOpener(std::string folder) : devices_folder_(std::move(folder)) {}

SmbusOpenResult LibI2cOpener::open(unsigned)
{
    const char *kind = std::getenv("DDCEDID_TRACE_ADAPTER");
    const bool plain = kind != nullptr && std::strcmp(kind, "i2c") == 0;
    return {std::make_unique<MemoryAdapter>(plain), {}};
}
