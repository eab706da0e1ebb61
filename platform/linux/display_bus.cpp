#include "display_bus.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

#include "sysfs_file.h"

namespace {

namespace fs = std::filesystem;

const char spd_note[] = "memory modules keep their SPD EEPROM at 50h";

bool says_smbus(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find("smbus") != std::string::npos;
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
    return static_cast<long>(value >> 8);
}

std::string in_quotes(const std::string &name)
{
    return "\"" + name + "\"";
}

}  // namespace

DisplayBusCheck check_display_bus(const fs::path &adapters_folder, unsigned adapter)
{
    DisplayBusCheck check;
    const fs::path link = adapters_folder / ("i2c-" + std::to_string(adapter));
    std::error_code ec;
    const fs::path folder = fs::canonical(link, ec);
    if (ec) {
        check.refusal = "no such I2C adapter";
        return check;
    }
    check.name = read_first_line(folder / "name");
    if (says_smbus(check.name)) {
        check.refusal = "not a display bus: the adapter " + in_quotes(check.name) + " is an SMBus; " +
                        spd_note;
        return check;
    }
    const fs::path parent = folder.parent_path();
    const std::string kind = subsystem(parent);
    const long code = kind == "pci" ? pci_class(parent) : -1;
    if (code == 0x0C05) {
        check.refusal = "not a display bus: its controller is an SMBus controller (PCI class 0C05h); " +
                        std::string(spd_note);
        return check;
    }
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
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const std::string name = entries->path().filename().string();
        if (name.rfind("i2c-", 0) != 0 || name.size() == 4 || name.size() > 11)
            continue;
        if (!std::all_of(name.begin() + 4, name.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        numbers.push_back(static_cast<unsigned>(std::stoul(name.substr(4))));
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}
