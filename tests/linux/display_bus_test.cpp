// Display buses told from every other I2C adapter on a fake sysfs tree: the
// --bus rule, the adapters found under a connector, and the unlinked buses
// that -l lists.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "connector_discovery.h"
#include "display_bus.h"
#include "fake_kernel.h"
#include "linux_sci_service.h"
#include "output_listing.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

class DisplayBuses : public ::testing::Test {
protected:
    ScratchDir scratch{"display-bus"};
    fs::path root;
    fs::path adapters;
    fs::path drm;
    fs::path gpu;
    fs::path card;

    void SetUp() override
    {
        ASSERT_FALSE(scratch.path().empty());
        root = scratch.path();
        adapters = root / "bus" / "i2c" / "devices";
        drm = root / "class" / "drm";
        fs::create_directories(adapters);
        fs::create_directories(drm);
        fs::create_directories(root / "bus" / "pci");
        gpu = pci_device("0000:01:00.0", "0x030000");
        card = gpu / "drm" / "card0";
        fs::create_directories(card);
        fs::create_directory_symlink(root / "class" / "drm", card / "subsystem");
    }

    fs::path pci_device(const std::string &slot, const std::string &pci_class)
    {
        const fs::path folder = root / "devices" / "pci0000:00" / slot;
        fs::create_directories(folder);
        std::ofstream(folder / "class") << pci_class << "\n";
        fs::create_directory_symlink(root / "bus" / "pci", folder / "subsystem");
        return folder;
    }

    // Adapter i2c-N registered under parent, listed as the kernel lists it.
    fs::path adapter(const fs::path &parent, unsigned n, const std::string &name)
    {
        const fs::path folder = parent / ("i2c-" + std::to_string(n));
        fs::create_directories(folder);
        std::ofstream(folder / "name") << name << "\n";
        fs::create_directory_symlink(folder, adapters / ("i2c-" + std::to_string(n)));
        return folder;
    }

    fs::path connector(const std::string &name)
    {
        const fs::path folder = card / name;
        fs::create_directories(folder);
        fs::create_directory_symlink(root / "class" / "drm", folder / "subsystem");
        fs::create_directory_symlink(folder, drm / name);
        return folder;
    }

    // The machine of the cases below: a graphics card with two buses no
    // connector names, a VGA connector linked to a third, a DisplayPort
    // connector with its AUX channel's adapter and no link, and the buses
    // that are no display's.
    void machine()
    {
        adapter(gpu, 3, "NVIDIA i2c adapter 2");
        adapter(gpu, 4, "Radeon i2c bit bus MONID");
        adapter(gpu, 5, "Radeon i2c bit bus VGA");
        fs::create_directory_symlink("../../../i2c-5", connector("card0-VGA-1") / "ddc");
        adapter(connector("card0-DP-1"), 6, "DPDDC-A");
        const fs::path smbus = pci_device("0000:00:1f.3", "0x0c0500");
        adapter(smbus, 0, "SMBus I801 adapter at efa0");
        adapter(smbus, 1, "i801 second port");
        adapter(pci_device("0000:00:01.3", "0x068000"), 2, "PIIX4 adapter port 0 at 0b00");
        adapter(root / "devices", 7, "SMBus stub driver");
        adapter(root / "devices", 8, "i2c stand-alone");
        adapter(gpu / "i2c-3", 9, "i2c-3-mux (chan_id 0)");
    }
};

const char spd[] = "memory modules keep their SPD EEPROM at 50h";

}  // namespace

TEST_F(DisplayBuses, OnlyADisplayControllersOrADrmDevicesAdapterIsAccepted)
{
    machine();
    const struct {
        unsigned adapter;
        std::string refusal;  // empty: accepted
    } cases[] = {
        {3, ""},
        {4, ""},
        {6, ""},
        {0, "not a display bus: the adapter \"SMBus I801 adapter at efa0\" is an SMBus; " + std::string(spd)},
        {1, "not a display bus: its controller is an SMBus controller (PCI class 0C05h); " + std::string(spd)},
        {2, "not a display bus: the adapter \"PIIX4 adapter port 0 at 0b00\" is not under a display "
            "controller or a DRM device"},
        {7, "not a display bus: the adapter \"SMBus stub driver\" is an SMBus; " + std::string(spd)},
        {8, "not a display bus: the adapter \"i2c stand-alone\" is not under a display controller or a "
            "DRM device"},
        {9, "not a display bus: the adapter \"i2c-3-mux (chan_id 0)\" is not under a display controller "
            "or a DRM device"},
        {10, "no such I2C adapter"},
    };
    for (const auto &c : cases) {
        const DisplayBusCheck check = check_display_bus(adapters, c.adapter);
        EXPECT_EQ(check.accepted, c.refusal.empty()) << c.adapter;
        EXPECT_EQ(check.refusal, c.refusal) << c.adapter;
    }
}

TEST_F(DisplayBuses, AConnectorWithoutALinkIsServedByTheAdapterUnderIt)
{
    machine();
    const ConnectorList list = discover_ddc_connectors(drm);
    ASSERT_EQ(list.connectors.size(), 2u);
    EXPECT_EQ(list.connectors[0].name, "card0-DP-1");
    EXPECT_EQ(list.connectors[0].adapter, 6u);
    EXPECT_EQ(list.connectors[0].found, BusFound::under_connector);
    EXPECT_EQ(list.connectors[1].name, "card0-VGA-1");
    EXPECT_EQ(list.connectors[1].adapter, 5u);
    EXPECT_EQ(list.connectors[1].found, BusFound::ddc_link);
}

TEST_F(DisplayBuses, TheListShowsHowEachBusWasFoundAndTheUnlinkedOnesMarked)
{
    machine();
    std::ostringstream err;
    OsErrorLog log{err};
    std::vector<ListedOutput> outputs;
    ASSERT_EQ(list_drm_outputs(drm, adapters, log, &outputs), 0);
    std::vector<std::string> lines;
    for (const ListedOutput &o : outputs)
        lines.push_back(std::string(o.unlinked ? "--bus " : "-m ") + std::to_string(o.number) + ": " +
                        o.connector + " " + o.adapter + (o.state == OutputState::unknown ? " unknown" : ""));
    const std::vector<std::string> expected = {
        "-m 0: card0-DP-1 i2c-6 (under connector) unknown",
        "-m 1: card0-VGA-1 i2c-5 unknown",
        "--bus 3: unlinked \"NVIDIA i2c adapter 2\" i2c-3 unknown",
        "--bus 4: unlinked \"Radeon i2c bit bus MONID\" i2c-4 unknown",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(err.str(), "");
}

// --bus N through the service: a refused bus is never opened.
TEST_F(DisplayBuses, ANamedBusIsOpenedOnlyWhenItIsADisplaysBus)
{
    machine();
    const struct {
        unsigned adapter;
        std::string err;
    } cases[] = {
        {3, ""},
        {6, ""},
        {0, "/dev/i2c-0: not a display bus: the adapter \"SMBus I801 adapter at efa0\" is an SMBus; " +
                std::string(spd) + "\n"},
        {2, "/dev/i2c-2: not a display bus: the adapter \"PIIX4 adapter port 0 at 0b00\" is not under a "
            "display controller or a DRM device\n"},
        {12, "/dev/i2c-12: no such I2C adapter\n"},
    };
    for (const auto &c : cases) {
        FakeKernel kernel;
        FakeOpener opener{kernel};
        std::ostringstream err;
        OsErrorLog log{err};
        const fs::path folder = adapters;
        const unsigned n = c.adapter;
        LinuxSciService service{[folder, n] { return named_bus_output(folder, n); }, "/sys/class/drm",
                                opener, log};
        SciRequest query{0x4F15, 0x10, 0, 0};
        service.call(&query);
        SciRequest open{0x4F15, 0x11, 0, 0};
        service.call(&open);
        const bool accepted = c.err.empty();
        EXPECT_EQ(query.ax, accepted ? 0x004F : 0x014F) << n;
        EXPECT_EQ(query.dx, 0) << n;
        EXPECT_EQ(open.ax, accepted ? 0x004F : 0x014F) << n;
        EXPECT_EQ(opener.opened, accepted ? std::vector<unsigned>{n} : std::vector<unsigned>{}) << n;
        EXPECT_EQ(err.str(), c.err) << n;
        EXPECT_TRUE(kernel.transfers.empty()) << n;
        service.end();
    }
}
