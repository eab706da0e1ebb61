// --override on Linux: an EDID given to the DRM driver for one connector
// through the kernel's debugfs, the display's EEPROM left as it is.
//
// The connector is output N as connector_discovery.h numbers them. The bytes
// are written to <debugfs>/dri/<card>/<connector>/edid_override in one write
// (the word "reset" takes an override back), then the connector is probed
// again: through its trigger_hotplug file where the driver has one, else by
// writing "detect" to its status file in the DRM class folder, which
// re-reads its modes. What the kernel then publishes in the connector's
// edid file is compared with the bytes given. Then, for an override, the
// lasting form is printed: the firmware file, the kernel parameter, and on
// Debian how the file reaches the initramfs. No boot configuration is
// written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "os_error_log.h"

struct KernelFolders {
    std::filesystem::path drm_class; // /sys/class/drm
    std::filesystem::path debug_dri; // /sys/kernel/debug/dri
};

inline constexpr char debug_dri_folder[] = "/sys/kernel/debug/dri";

// bytes null: reset. Prints the outcome on standard output, a failing system
// call on the log. Returns 0, or 1 when the kernel could not be given the
// EDID, or reports another one than the bytes (or, after a reset, still
// reports them).
int override_kernel_edid(const KernelFolders &folders, std::int32_t output, const std::uint8_t *bytes,
                         std::size_t length, const char *file_name, OsErrorLog &log);
