/*
 * Makes the kernel report a given EDID for one connector through debugfs, or takes that override
 * back when bytes is null. override_kernel_edid finds the connector by its output number, checks
 * that the debugfs file is there, writes it, has the connector probed again and then reads the
 * EDID back from sysfs. The result rests on that reading, not on the write alone. Each step relies
 * on the one before, and the failures before the probe end the run with 1.
 */
#include "kernel_edid_override.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "connector_discovery.h"
#include "output_listing.h"

namespace fs = std::filesystem;

namespace {

// One write of the whole text, as a debugfs or sysfs file takes it.
int write_whole(const fs::path &file, const void *data, std::size_t length, OsErrorLog &log)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        log.report_errno(file.string(), errno);
        return 1;
    }
    const ssize_t written = ::write(fd, data, length);
    // Saved at once, because close below may overwrite errno.
    const int write_error = errno;
    const int closed = ::close(fd);
    const int close_error = errno;
    // A short write sets no errno, so it is reported as EIO. It is not continued, since a second
    // write would reach the kernel as a separate request.
    if (written < 0 || static_cast<std::size_t>(written) != length) {
        log.report_errno(file.string(), written < 0 ? write_error : EIO);
        return 1;
    }
    if (closed != 0) {
        log.report_errno(file.string(), close_error);
        return 1;
    }
    return 0;
}

// Whether the file is there; a folder that cannot be read (debugfs is
// root's) holds none.
bool there(const fs::path &file)
{
    std::error_code unreadable;
    return fs::exists(file, unreadable);
}

// "HDMI-A-1" of "card0-HDMI-A-1".
std::string short_name(const DdcConnector &connector)
{
    const std::string &name = connector.name;
    const std::size_t dash = name.find('-');
    // Cuts at the first dash only, as connector names contain dashes themselves.
    return dash == std::string::npos ? name : name.substr(dash + 1);
}

// "fixed" of "backups/fixed.bin".
std::string file_stem(const char *file_name)
{
    const std::string stem = fs::path(file_name).stem().string();
    return stem.empty() ? "monitor" : stem;
}

bool is_binary_name(const char *file_name)
{
    std::string extension = fs::path(file_name).extension().string();
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The extension was lowered first, so "FIXED.BIN" counts as binary too.
    return extension == ".bin";
}

// Only prints the commands and the kernel parameter; it runs nothing. A file not named .bin gets a
// conversion step first, so for "fixed.txt" the later commands use "fixed.bin".
void print_lasting_form(const DdcConnector &connector, const char *file_name)
{
    const std::string name = file_stem(file_name) + ".bin";
    std::printf("for every boot (nothing above lasts past one, and no boot file was changed):\n");
    if (is_binary_name(file_name))
        std::printf("  sudo mkdir -p /lib/firmware/edid && sudo cp %s /lib/firmware/edid/%s\n", file_name,
                    name.c_str());
    else
        std::printf("  ddcedid --edit %s %s (a binary copy), then sudo mkdir -p /lib/firmware/edid && "
                    "sudo cp %s /lib/firmware/edid/\n",
                    file_name, name.c_str(), name.c_str());
    std::printf("  the kernel parameter drm.edid_firmware=%s:edid/%s\n", short_name(connector).c_str(),
                name.c_str());
    std::printf("  on Debian: an initramfs-tools hook that copies /lib/firmware/edid/%s into the "
                "initramfs, then sudo update-initramfs -u (the README shows one)\n",
                name.c_str());
}

// The connector probed again, so that its modes come from the new EDID.
int probe_again(const fs::path &debug, const fs::path &sysfs, OsErrorLog &log)
{
    // The debugfs trigger is preferred where the kernel has one; otherwise "detect" written to the
    // connector's status file asks for the probe. The lengths 1 and 6 leave out the terminating
    // zero.
    if (there(debug / "trigger_hotplug"))
        return write_whole(debug / "trigger_hotplug", "1", 1, log);
    return write_whole(sysfs / "status", "detect", 6, log);
}

// Judges the outcome from the EDID read back. After a reset, either reading counts as success, as
// a connector without a display has no EDID. After an override, the bytes must be identical.
int report(const DdcConnector &connector, const std::vector<std::uint8_t> &now, const std::uint8_t *bytes,
           std::size_t length, const char *file_name)
{
    const char *name = connector.name.c_str();
    if (bytes == nullptr) {
        if (now.empty())
            std::printf("override taken back: the kernel reports no EDID for %s (it reads none from the "
                        "display)\n",
                        name);
        else
            std::printf("override taken back: the kernel reports the display's own EDID for %s (%zu bytes)\n",
                        name, now.size());
        return 0;
    }
    // The sizes are compared first, so memcmp never reads past the end of the shorter one.
    if (now.size() == length && std::memcmp(now.data(), bytes, length) == 0) {
        std::printf("the kernel now reports %s as the EDID of %s (%zu bytes)\n", file_name, name, length);
        return 0;
    }
    std::printf("the kernel reports another EDID for %s than %s (%zu bytes, not %zu): it did not take "
                "the override\n",
                name, file_name, now.size(), length);
    return 1;
}

} // namespace

int override_kernel_edid(const KernelFolders &folders, std::int32_t output, const std::uint8_t *bytes,
                         std::size_t length, const char *file_name, OsErrorLog &log)
{
    const ConnectorList list = discover_ddc_connectors(folders.drm_class);
    if (list.error != 0) {
        log.report_errno(folders.drm_class.string(), list.error);
        return 1;
    }
    // The sign is tested before the cast, which would turn a negative number into a huge index.
    // With two connectors, 0 and 1 are valid.
    if (output < 0 || static_cast<std::size_t>(output) >= list.connectors.size()) {
        std::printf("option --override: there is no output %ld (ddcedid -l lists them)\n",
                    static_cast<long>(output));
        return 1;
    }
    const DdcConnector &connector = list.connectors[static_cast<std::size_t>(output)];
    std::error_code unreadable;
    // The error_code form returns false instead of throwing when the folder cannot be read, so a
    // run without root gets this message.
    if (!fs::is_directory(folders.debug_dri, unreadable)) {
        std::printf("option --override needs the kernel's debugfs, which only root reads: %s is missing "
                    "or not readable (as root: mount -t debugfs none /sys/kernel/debug)\n",
                    folders.debug_dri.c_str());
        return 1;
    }
    // card0-HDMI-A-1 gives 0/HDMI-A-1 under debug_dri: the card's number, then the name without
    // its card prefix.
    const fs::path debug = folders.debug_dri / std::to_string(connector.card) / short_name(connector);
    if (!there(debug / "edid_override")) {
        std::printf("option --override: the kernel has no %s for output %ld (%s)\n",
                    (debug / "edid_override").c_str(), static_cast<long>(output), connector.name.c_str());
        return 1;
    }
    // The word "reset" in place of an EDID removes the override; 5 is its length without the
    // terminating zero.
    const int written = bytes != nullptr ? write_whole(debug / "edid_override", bytes, length, log)
                                         : write_whole(debug / "edid_override", "reset", 5, log);
    if (written != 0) {
        std::printf("option --override: the kernel did not take the %s for %s\n",
                    bytes != nullptr ? "EDID" : "reset", connector.name.c_str());
        return 1;
    }
    const fs::path sysfs = folders.drm_class / connector.name;
    const int probed = probe_again(debug, sysfs, log);
    // No early return here: the override is already written, so what the kernel reports is still
    // worth showing. The run ends with 1 all the same.
    if (probed != 0)
        std::printf("option --override: %s was not probed again, so its modes may still be the old ones\n",
                    connector.name.c_str());
    // Must follow the probe, so that the EDID compared is the one the connector has after it.
    const int status = report(connector, connector_edid(sysfs), bytes, length, file_name);
    // Shown only once the kernel has confirmed the override, so an EDID it did not take is never
    // suggested for every boot.
    if (bytes != nullptr && status == 0)
        print_lasting_form(connector, file_name);
    return status != 0 || probed != 0 ? 1 : 0;
}
