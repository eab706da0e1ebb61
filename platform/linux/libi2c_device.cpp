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
constexpr long eeprom_address = 0x50;
constexpr unsigned long needed_functions =
    I2C_FUNC_SMBUS_READ_BYTE | I2C_FUNC_SMBUS_READ_BYTE_DATA | I2C_FUNC_SMBUS_WRITE_BYTE_DATA;

class LibI2cDevice : public SmbusDevice {
public:
    explicit LibI2cDevice(int fd) : fd_(fd) {}
    ~LibI2cDevice() override { ::close(fd_); }
    LibI2cDevice(const LibI2cDevice &) = delete;
    LibI2cDevice &operator=(const LibI2cDevice &) = delete;

    int receive_byte() override { return i2c_smbus_read_byte(fd_); }
    int read_byte_data(std::uint8_t command) override
    {
        return i2c_smbus_read_byte_data(fd_, command);
    }
    int write_byte_data(std::uint8_t command, std::uint8_t value) override
    {
        return i2c_smbus_write_byte_data(fd_, command, value);
    }

private:
    int fd_;
};

// Empty when fd is the i2c-dev node of the adapter, else the reason.
std::string check_node(int fd, unsigned adapter)
{
    struct stat st{};
    if (fstat(fd, &st) != 0)
        return std::strerror(errno);
    if (!S_ISCHR(st.st_mode) || major(st.st_rdev) != i2c_dev_major || minor(st.st_rdev) != adapter)
        return "not the i2c-dev device of adapter i2c-" + std::to_string(adapter);
    return {};
}

// Empty when the adapter can do what the transport asks, else the reason.
std::string check_functions(int fd)
{
    unsigned long functions = 0;
    if (ioctl(fd, I2C_FUNCS, &functions) != 0)
        return std::strerror(errno);
    if ((functions & needed_functions) != needed_functions)
        return "adapter cannot do SMBus byte transfers";
    return {};
}

// Never I2C_SLAVE_FORCE: an address a kernel driver holds is left to it.
std::string bind_eeprom(int fd, const std::filesystem::path &devices_folder, unsigned adapter)
{
    if (ioctl(fd, I2C_SLAVE, eeprom_address) != 0)
        return bind_failure_reason(errno, devices_folder, adapter);
    return {};
}

}  // namespace

std::string i2c_device_path(unsigned adapter)
{
    return "/dev/i2c-" + std::to_string(adapter);
}

LibI2cOpener::LibI2cOpener(std::filesystem::path devices_folder)
    : devices_folder_(std::move(devices_folder))
{
}

SmbusOpenResult LibI2cOpener::open(unsigned adapter)
{
    const int fd = ::open(i2c_device_path(adapter).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return {nullptr, std::strerror(errno)};
    std::string failure = check_node(fd, adapter);
    if (failure.empty())
        failure = lock_bus(fd);
    if (failure.empty())
        failure = check_functions(fd);
    if (failure.empty())
        failure = bind_eeprom(fd, devices_folder_, adapter);
    if (!failure.empty()) {
        ::close(fd);
        return {nullptr, failure};
    }
    return {std::make_unique<LibI2cDevice>(fd), {}};
}
