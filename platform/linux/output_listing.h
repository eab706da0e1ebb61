// The outputs as the kernel already knows them, for listing: each DDC
// connector of connector_discovery.h in its numbered order, with the
// connector's status file and the EDID the graphics driver last read (its
// edid file; empty when it holds none); its adapter is "i2c-N" when the ddc
// link names it and "i2c-N (under connector)" when it was found registered
// under the connector. After them, every display's bus (display_bus.h) that
// no connector uses, by adapter number, marked unlinked: its connector field
// is `unlinked "NAME"` with the adapter's name, its state unknown, no EDID,
// and its number the one --bus takes. Only sysfs is read: no I2C adapter is
// opened.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "os_error_log.h"
#include "listed_output.h"

// Fills *outputs. Returns 0, or 1 when the folder cannot be read (reported
// as "<folder>: <reason>"). No connector at all is an empty list, with the
// note "<folder>: no display connector with a DDC bus".
int list_drm_outputs(const std::filesystem::path &drm_folder, const std::filesystem::path &adapters_folder,
                     OsErrorLog &log, std::vector<ListedOutput> *outputs);

// The connector's status file: "connected", "disconnected", anything else
// (or none) unknown.
OutputState connector_state(const std::filesystem::path &connector);

// The connector's edid file, at most max_edid_bytes of it; empty when it
// cannot be read.
std::vector<std::uint8_t> connector_edid(const std::filesystem::path &connector);

constexpr std::size_t max_edid_bytes = 32768;
