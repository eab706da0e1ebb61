// Whether an I2C adapter is a display's bus, from sysfs alone, before its
// node is ever opened.
//
// An adapter is a display's bus when its parent device is a display
// controller (PCI class 03xxh: a graphics card's own buses, as the
// "NVIDIA i2c adapter" ones are) or a DRM device (a connector's DisplayPort
// AUX channel, say). Refused, each with its reason:
// - an adapter whose name says SMBus;
// - one whose parent is an SMBus controller (PCI class 0C05h);
// - one whose name, or the name of the driver of the device it is
//   registered under, marks a graphics card's internal bus: a word SMU, FRU,
//   RAS, EEPROM, sensor(s) or SMBus. amdgpu's "AMDGPU SMU 0" sits under the
//   display controller like the card's display buses, but carries the
//   card's own RAS/FRU EEPROM at 50h;
// - anything else: no parent device, a multiplexer's bus, a bridge.
// On an SMBus, 50h is a memory module's SPD EEPROM.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct DisplayBusCheck {
    bool accepted = false;
    std::string name;    // the adapter's name file, "" when unreadable
    std::string refusal; // why it is refused, empty when accepted
};

// adapters_folder is /sys/bus/i2c/devices on a running system.
DisplayBusCheck check_display_bus(const std::filesystem::path &adapters_folder, unsigned adapter);

// Every adapter i2c-N in the folder, by number.
std::vector<unsigned> i2c_adapters(const std::filesystem::path &adapters_folder);
