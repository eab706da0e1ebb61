/*
 * Words the failure of a bind of address 50h: errno's own text, except for EBUSY, where the
 * client's driver link in sysfs is followed to name the driver in the way.
 */
#include "address_in_use.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

namespace {

constexpr const char *what_to_do = ": unbind it or unload the module";

// A driver name as the kernel writes them; anything else is not shown.
bool plausible_driver_name(const std::string &name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // A space or control character rejects the whole name, so it cannot garble the message. The
    // cast matters because isgraph is undefined for negative char values.
    for (const char c : name) {
        if (std::isgraph(static_cast<unsigned char>(c)) == 0)
            return false;
    }
    return true;
}

// The driver bound to the client, from its driver link.
std::optional<std::string> bound_driver(const std::filesystem::path &client)
{
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(client / "driver", ec);
    if (ec)
        return std::nullopt;
    std::string name = target.filename().string();
    if (!plausible_driver_name(name))
        return std::nullopt;
    return name;
}

} // namespace

std::string eeprom_client_name(unsigned adapter)
{
    return std::to_string(adapter) + "-0050";
}

std::string bind_failure_reason(int err, const std::filesystem::path &devices_folder, unsigned adapter)
{
    if (err != EBUSY)
        return std::strerror(err);
    const auto driver = bound_driver(devices_folder / eeprom_client_name(adapter));
    // No readable link or an implausible name still gives a usable reason, just without the
    // driver.
    if (!driver)
        return std::string("address 50h is in use by a kernel driver") + what_to_do;
    return "address 50h is in use by the kernel driver " + *driver + what_to_do;
}
