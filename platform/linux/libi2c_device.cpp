/*
 * Opens an adapter node and turns it into a device that talks to the EEPROM address. The opener
 * checks node identity, takes the lock, checks the adapter's functions and binds the address, in
 * that order; each step runs only while no earlier one has given a reason, and the first reason
 * closes the descriptor and is returned. On success the descriptor and the function mask pass to
 * the device, which uses the mask to choose between plain I2C and the SMBus block calls. Transfer
 * failures come back as negative values.
 */
#include "libi2c_device.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "address_in_use.h"
#include "bus_lock.h"

extern "C" {
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <i2c/smbus.h>
}

namespace {

// The character-device major number of i2c-dev; the minor is the adapter.
constexpr unsigned i2c_dev_major = 89;
constexpr long eeprom_address = eeprom_device_address;
constexpr unsigned long needed_functions = I2C_FUNC_SMBUS_READ_BYTE | I2C_FUNC_SMBUS_READ_BYTE_DATA |
                                           I2C_FUNC_SMBUS_WRITE_BYTE_DATA;

// Plain I2C moves any block in one combined transfer; the offset's byte
// goes first, then the bytes read, or the bytes written, in the same transfer.
constexpr unsigned plain_i2c_limit = 256;
constexpr unsigned smbus_block_limit = I2C_SMBUS_BLOCK_MAX;

// Owns the descriptor from construction on. Copying is deleted because two copies would close the
// same descriptor twice.
class LibI2cDevice : public SmbusDevice {
public:
    LibI2cDevice(int fd, unsigned long functions) : fd_(fd), functions_(functions) {}
    ~LibI2cDevice() override { ::close(fd_); }
    LibI2cDevice(const LibI2cDevice &) = delete;
    LibI2cDevice &operator=(const LibI2cDevice &) = delete;

    // The SMBus calls carry no address: they go to the one bind_eeprom set on this descriptor, so
    // binding must come before any of them.
    int receive_byte() override { return i2c_smbus_read_byte(fd_); }
    int read_byte_data(std::uint8_t command) override { return i2c_smbus_read_byte_data(fd_, command); }
    int write_byte_data(std::uint8_t command, std::uint8_t value) override
    {
        return i2c_smbus_write_byte_data(fd_, command, value);
    }

    // Gives 256 with plain I2C, 32 with only the SMBus block read, and 0 with neither; at 0
    // read_block refuses every count.
    unsigned block_read_limit() const override
    {
        if ((functions_ & I2C_FUNC_I2C) != 0)
            return plain_i2c_limit;
        return (functions_ & I2C_FUNC_SMBUS_READ_I2C_BLOCK) != 0 ? smbus_block_limit : 0;
    }
    unsigned block_write_limit() const override
    {
        if ((functions_ & I2C_FUNC_I2C) != 0)
            return plain_i2c_limit;
        return (functions_ & I2C_FUNC_SMBUS_WRITE_I2C_BLOCK) != 0 ? smbus_block_limit : 0;
    }
    int read_block(std::uint8_t offset, std::uint8_t *data, unsigned count) override;
    int write_block(std::uint8_t offset, const std::uint8_t *data, unsigned count) override;

    bool plain_i2c() const override { return (functions_ & I2C_FUNC_I2C) != 0; }
    int plain_transfer(const I2cMessage *messages, unsigned count) override;

private:
    // I2C_RDWR takes the address from each message, not from the bound one, so callers must fill
    // it in. Success is flattened to 0, and a caller that owes a byte count supplies it itself.
    int transfer(i2c_msg *messages, unsigned count);

    int fd_;
    unsigned long functions_;
};

int LibI2cDevice::transfer(i2c_msg *messages, unsigned count)
{
    i2c_rdwr_ioctl_data data{messages, count};
    if (ioctl(fd_, I2C_RDWR, &data) < 0)
        return -errno;
    return 0;
}

int LibI2cDevice::read_block(std::uint8_t offset, std::uint8_t *data, unsigned count)
{
    // This check also makes the casts below lossless: a count is at most 256 for the 16-bit
    // message length and at most 32 on the SMBus path.
    if (count == 0 || count > block_read_limit())
        return -EINVAL;
    if ((functions_ & I2C_FUNC_I2C) == 0) {
        const int got = i2c_smbus_read_i2c_block_data(fd_, offset, static_cast<std::uint8_t>(count), data);
        // A short read is turned into an error, so that a partly filled buffer never counts as
        // success: 16 bytes got for 32 asked gives -EIO.
        return got < 0 || static_cast<unsigned>(got) == count ? got : -EIO;
    }
    // Both messages go in one call, so a repeated start joins them and no stop falls between
    // setting the offset and reading from it.
    i2c_msg messages[2] = {
        {static_cast<__u16>(eeprom_address), 0, 1, &offset},
        {static_cast<__u16>(eeprom_address), I2C_M_RD, static_cast<__u16>(count), data},
    };
    const int result = transfer(messages, 2);
    return result < 0 ? result : static_cast<int>(count);
}

// Success is 0 here, where read_block returns the count.
int LibI2cDevice::write_block(std::uint8_t offset, const std::uint8_t *data, unsigned count)
{
    if (count == 0 || count > block_write_limit())
        return -EINVAL;
    if ((functions_ & I2C_FUNC_I2C) == 0)
        return i2c_smbus_write_i2c_block_data(fd_, offset, static_cast<std::uint8_t>(count), data);
    // One byte larger than the limit, for the offset in front: a count of 256 makes a message of
    // 257 bytes. Offset and data are copied together because they must travel as a single message.
    std::uint8_t bytes[plain_i2c_limit + 1];
    bytes[0] = offset;
    std::memcpy(bytes + 1, data, count);
    i2c_msg message{static_cast<__u16>(eeprom_address), 0, static_cast<__u16>(count + 1), bytes};
    return transfer(&message, 1);
}

// Only the segment pointer (written) and the EEPROM are ever addressed, and
// a write is one byte, a segment or an offset: no EEPROM data goes this way.
bool allowed_message(const I2cMessage &message)
{
    // A read is accepted only from the EEPROM and only for 1 to 256 bytes; 0 and 257 are both
    // refused.
    if (message.read)
        return message.address == eeprom_device_address && message.length > 0 &&
               message.length <= plain_i2c_limit;
    return (message.address == segment_pointer_address || message.address == eeprom_device_address) &&
           message.length == 1;
}

int LibI2cDevice::plain_transfer(const I2cMessage *messages, unsigned count)
{
    constexpr unsigned most_messages = 3;
    // The upper bound also protects the fixed array below.
    if (!plain_i2c() || count == 0 || count > most_messages)
        return -EINVAL;
    i2c_msg kernel_messages[most_messages] = {};
    for (unsigned i = 0; i < count; ++i) {
        // Nothing is sent until all messages have passed, so a refused third message means the
        // first two never reach the bus. The length check made here also keeps the 16-bit cast
        // below exact.
        if (!allowed_message(messages[i]))
            return -EINVAL;
        kernel_messages[i].addr = messages[i].address;
        kernel_messages[i].flags = messages[i].read ? I2C_M_RD : 0;
        kernel_messages[i].len = static_cast<__u16>(messages[i].length);
        kernel_messages[i].buf = messages[i].data;
    }
    return transfer(kernel_messages, count);
}

// Empty when fd is the i2c-dev node of the adapter, else the reason.
std::string check_node(int fd, unsigned adapter)
{
    // The open descriptor is examined, not the path, so the answer holds for the very node that
    // later transfers use.
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return std::strerror(errno);
    // For adapter 3 only a character device with major 89 and minor 3 passes.
    if (!S_ISCHR(st.st_mode) || major(st.st_rdev) != i2c_dev_major || minor(st.st_rdev) != adapter)
        return "not the i2c-dev device of adapter i2c-" + std::to_string(adapter);
    return {};
}

// Empty when the adapter can do what the transport asks, else the reason.
std::string check_functions(int fd, unsigned long &functions)
{
    if (ioctl(fd, I2C_FUNCS, &functions) != 0)
        return std::strerror(errno);
    // Comparing with the whole mask demands all three functions; a plain non-zero test would
    // accept an adapter with just one of them.
    if ((functions & needed_functions) != needed_functions)
        return "adapter cannot do SMBus byte transfers";
    return {};
}

// Never I2C_SLAVE_FORCE: an address a kernel driver holds is left to it.
std::string bind_eeprom(int fd, const std::string &devices_folder, unsigned adapter)
{
    if (ioctl(fd, I2C_SLAVE, eeprom_address) != 0)
        return bind_failure_reason(errno, devices_folder, adapter);
    return {};
}

} // namespace

std::string i2c_device_path(unsigned adapter)
{
    return "/dev/i2c-" + std::to_string(adapter);
}

LibI2cOpener::LibI2cOpener(std::string devices_folder) : devices_folder_(std::move(devices_folder)) {}

SmbusOpenResult LibI2cOpener::open(unsigned adapter)
{
    const int fd = ::open(i2c_device_path(adapter).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return {nullptr, std::strerror(errno)};
    unsigned long functions = 0;
    std::string failure = check_node(fd, adapter);
    // The lock comes after the node check, so a wrong file is never locked, and before the later
    // steps, so they run with the bus held.
    if (failure.empty())
        failure = lock_bus(fd);
    if (failure.empty())
        failure = check_functions(fd, functions);
    if (failure.empty())
        failure = bind_eeprom(fd, devices_folder_, adapter);
    // No device owns the descriptor yet, so each failure after opening has to close it here.
    if (!failure.empty()) {
        ::close(fd);
        return {nullptr, failure};
    }
    return {std::make_unique<LibI2cDevice>(fd, functions), {}};
}
