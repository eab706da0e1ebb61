/*
 * Decides from sysfs entries whether an I2C adapter belongs to a display, and lists the adapters
 * there are. check_display_bus resolves the adapter's link to its device folder, then judges the
 * adapter's name, its parent's subsystem and PCI class, and the parent's driver. The refusals run
 * before the one acceptance, so an adapter that meets both is refused. Unreadable links come back
 * as empty strings, which match no accepted kind.
 */
#include "display_bus.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

#include "sysfs_file.h"

namespace {

namespace fs = std::filesystem;

const char spd_note[] = "memory modules keep their SPD EEPROM at 50h";
const char card_note[] = "where 50h may be the card's EEPROM";

std::string lower_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool says_smbus(const std::string &name)
{
    return lower_case(name).find("smbus") != std::string::npos;
}

// Whether one of the words (letters and digits between any other
// characters) names a graphics card's internal bus: its power management
// unit's (amdgpu's "AMDGPU SMU 0"), or one that carries the card's FRU or
// RAS EEPROM or its sensors.
bool says_card_bus(const std::string &text)
{
    // Compared with whole words in lower case: "AMDGPU SMU 0" splits into amdgpu, smu and 0 and
    // matches on smu, while a longer word that merely contains "ras" does not match.
    static const char *const words[] = {"smu", "fru", "ras", "eeprom", "sensor", "sensors", "smbus"};
    const std::string lower = lower_case(text);
    std::size_t pos = 0;
    while (pos < lower.size()) {
        std::size_t end = pos;
        while (end < lower.size() && std::isalnum(static_cast<unsigned char>(lower[end])))
            ++end;
        const std::string word = lower.substr(pos, end - pos);
        for (const char *w : words)
            if (word == w)
                return true;
        // Steps over the separator. Two separators in a row give an empty word, which equals none
        // in the list.
        pos = end + 1;
    }
    return false;
}

// The name of the driver bound to the device, "" when none.
std::string driver_name(const fs::path &device)
{
    std::error_code ec;
    const fs::path target = fs::read_symlink(device / "driver", ec);
    return ec ? std::string() : target.filename().string();
}

// The subsystem the device belongs to ("pci", "drm"), "" when none.
std::string subsystem(const fs::path &device)
{
    std::error_code ec;
    const fs::path target = fs::read_symlink(device / "subsystem", ec);
    return ec ? std::string() : target.filename().string();
}

// The PCI class code's upper 16 bits (0300h, 0C05h), or -1.
long pci_class(const fs::path &device)
{
    const std::string text = read_first_line(device / "class");
    if (text.empty())
        return -1;
    char *end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (end == text.c_str())
        return -1;
    // Drops the programming interface byte: 0x030000 becomes 0x0300 and 0x0C0500 becomes 0x0C05.
    return static_cast<long>(value >> 8);
}

std::string in_quotes(const std::string &name)
{
    return "\"" + name + "\"";
}

} // namespace

DisplayBusCheck check_display_bus(const fs::path &adapters_folder, unsigned adapter)
{
    DisplayBusCheck check;
    const fs::path link = adapters_folder / ("i2c-" + std::to_string(adapter));
    std::error_code ec;
    // The entry is a symbolic link. Only its resolved path has the controller or connector as
    // parent folder; the parent of the link itself would be adapters_folder.
    const fs::path folder = fs::canonical(link, ec);
    if (ec) {
        check.refusal = "no such I2C adapter";
        return check;
    }
    check.name = read_first_line(folder / "name");
    if (says_smbus(check.name)) {
        check.refusal = "not a display bus: the adapter " + in_quotes(check.name) + " is an SMBus; " + spd_note;
        return check;
    }
    const fs::path parent = folder.parent_path();
    const std::string kind = subsystem(parent);
    // Stays -1 for a parent that is not a PCI device, which matches neither class test below.
    const long code = kind == "pci" ? pci_class(parent) : -1;
    if (code == 0x0C05) {
        check.refusal = "not a display bus: its controller is an SMBus controller (PCI class 0C05h); " +
                        std::string(spd_note);
        return check;
    }
    const std::string driver = driver_name(parent);
    // Has to come before the class test: a card's internal bus can sit under the same display
    // controller as its display buses and would be accepted there.
    if (says_card_bus(check.name) || says_card_bus(driver)) {
        // The driver is mentioned only when it, and not the adapter's name, gave the bus away.
        const std::string by_driver = says_card_bus(check.name) ? "" : " (driver " + in_quotes(driver) + ")";
        check.refusal = "not a display bus: the adapter " + in_quotes(check.name) + by_driver +
                        " is the graphics card's own bus, " + card_note;
        return check;
    }
    // The shift leaves the base class, so 0300h and 0302h both give 03h.
    if (kind == "drm" || (code >= 0 && (code >> 8) == 0x03)) {
        check.accepted = true;
        return check;
    }
    check.refusal = "not a display bus: the adapter " + in_quotes(check.name) +
                    " is not under a display controller or a DRM device";
    return check;
}

std::vector<unsigned> i2c_adapters(const fs::path &adapters_folder)
{
    std::vector<unsigned> numbers;
    std::error_code ec;
    fs::directory_iterator entries(adapters_folder, ec);
    // An error while opening or advancing ends the loop without throwing; the adapters found so
    // far are still returned.
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const std::string name = entries->path().filename().string();
        // At most 11 characters means at most 7 digits after "i2c-", so stoul below cannot go out
        // of range.
        if (name.rfind("i2c-", 0) != 0 || name.size() == 4 || name.size() > 11)
            continue;
        if (!std::all_of(name.begin() + 4, name.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        numbers.push_back(static_cast<unsigned>(std::stoul(name.substr(4))));
    }
    // Sorted as numbers, so 2 comes before 10.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}
