// The machine's display outputs: the DRM connectors that publish a DDC bus.
//
// Each entry cardC-NAME of the DRM class folder (on a running system
// /sys/class/drm) whose ddc link names an I2C adapter i2c-N is one output.
// A connector without that link whose folder holds an adapter i2c-N
// registered under the connector itself (a DisplayPort connector's AUX
// channel) is one output with that adapter, the lowest if there are several.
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

// How an output's bus was found.
enum class BusFound {
    ddc_link,        // the connector's ddc link
    under_connector, // an adapter registered under the connector
    named,           // --bus N, checked as a display's bus (display_bus.h)
};

struct DdcConnector {
    std::string name; // "card0-VGA-1"
    unsigned card;    // 0
    unsigned adapter; // N of i2c-N, the adapter the ddc link names
    BusFound found = BusFound::ddc_link;
};

struct ConnectorList {
    std::vector<DdcConnector> connectors;
    int error = 0; // errno when the folder could not be read, else 0
    // A named bus refused: the subject and the reason of the error line.
    std::string refused{};
    std::string refusal{};
};

// The real location, the only one the installed program uses.
inline constexpr char drm_class_folder[] = "/sys/class/drm";

ConnectorList discover_ddc_connectors(const std::string &drm_folder);

// The one output of --bus N: adapter N when it is a display's bus under
// adapters_folder (/sys/bus/i2c/devices), else no output and the refusal.
ConnectorList named_bus_output(const std::filesystem::path &adapters_folder, unsigned adapter);

// True when a sorts before b in the order above.
bool connector_before(const DdcConnector &a, const DdcConnector &b);
