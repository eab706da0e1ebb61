// An i2c-dev adapter node opened with the EEPROM's slave address bound, its
// transfers made through libi2c.
#pragma once

#include <memory>
#include <string>

#include "smbus_device.h"

// What opening a bus gave: the device, or the reason it could not be had.
struct SmbusOpenResult {
    std::unique_ptr<SmbusDevice> device;
    std::string failure; // the system's reason, empty on success
};

// Opens buses by adapter number; a seam so that tests need no kernel.
class SmbusOpener {
public:
    virtual ~SmbusOpener() = default;
    virtual SmbusOpenResult open(unsigned adapter) = 0;
};

// "/dev/i2c-N".
std::string i2c_device_path(unsigned adapter);

// Opens /dev/i2c-N read-write, locks it for this run (bus_lock.h) and binds
// address 50h. Refuses a node that is not the i2c-dev character device of
// adapter N, a node another process holds locked, an adapter that cannot do
// SMBus byte and byte-data transfers, and an address a kernel driver holds
// (address_in_use.h, its driver looked up under devices_folder). The lock
// goes with the device.
class LibI2cOpener : public SmbusOpener {
public:
    explicit LibI2cOpener(std::string devices_folder);
    SmbusOpenResult open(unsigned adapter) override;

private:
    std::string devices_folder_;
};
