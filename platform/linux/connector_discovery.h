// The machine's display outputs: the DRM connectors that publish a DDC bus.
//
// Each entry cardC-NAME of the DRM class folder (on a running system
// /sys/class/drm) whose ddc link names an I2C adapter i2c-N is one output.
// Nothing else is an output: no other adapter of the machine is ever listed,
// so a motherboard's SMBus (where 50h is a memory module's SPD EEPROM) is
// never opened.
//
// Output numbers count the connectors in this order: card number ascending,
// then connector name with each run of digits compared as a number
// (card0-DP-2 before card0-DP-10, card2-VGA-1 before card10-DVI-D-1).
// `ls -dv /sys/class/drm/card*-*/ddc` lists them in the same order.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct DdcConnector {
    std::string name;   // "card0-VGA-1"
    unsigned card;      // 0
    unsigned adapter;   // N of i2c-N, the adapter the ddc link names
};

struct ConnectorList {
    std::vector<DdcConnector> connectors;
    int error = 0;      // errno when the folder could not be read, else 0
};

// The real location, the only one the installed program uses.
inline const std::filesystem::path drm_class_folder{"/sys/class/drm"};

ConnectorList discover_ddc_connectors(const std::filesystem::path &drm_folder);

// True when a sorts before b in the order above.
bool connector_before(const DdcConnector &a, const DdcConnector &b);
