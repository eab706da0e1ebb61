// Address 50h held by the kernel: i2c-dev refuses to bind an address for
// which a kernel driver (at24, eeprom, ...) is bound on the adapter, with
// EBUSY. The client device is /sys/bus/i2c/devices/N-0050 and its driver
// link names that driver, which the reason gives so that the user can unbind
// it. The address is never forced: the driver may be caching or writing the
// part.
#pragma once

#include <filesystem>
#include <string>

// The real location, the only one the installed program uses.
inline constexpr char i2c_devices_folder[] = "/sys/bus/i2c/devices";

// "N-0050", the client folder of address 50h on adapter N.
std::string eeprom_client_name(unsigned adapter);

// The reason the bind of 50h on adapter N failed with errno err. For EBUSY:
// "address 50h is in use by the kernel driver DRIVER: unbind it or unload
// the module", DRIVER read from devices_folder/N-0050/driver, or "... by a
// kernel driver: ..." when that link cannot be read. Otherwise the system's
// text.
std::string bind_failure_reason(int err, const std::filesystem::path &devices_folder, unsigned adapter);
