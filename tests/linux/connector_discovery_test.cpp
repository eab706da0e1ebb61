// Connector discovery on a fake sysfs tree built in a temporary folder.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "connector_discovery.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

class FakeSysfs : public ::testing::Test {
protected:
    fs::path root;
    fs::path drm;
    fs::path gpu;

    void SetUp() override
    {
        const std::string scratch = make_scratch_dir("sysfs");
        ASSERT_NE(scratch, "");
        root = scratch;
        drm = root / "class" / "drm";
        gpu = root / "devices" / "pci0000:00" / "0000:00:02.0";
        fs::create_directories(drm);
        fs::create_directories(gpu / "drm");
    }

    void TearDown() override { fs::remove_all(root); }

    // A connector folder under the GPU, linked from the class folder as the
    // kernel does it, with a ddc link to target when target is not empty.
    void connector(const std::string &name, const fs::path &target)
    {
        const fs::path folder = gpu / "drm" / name;
        fs::create_directories(folder);
        fs::create_directory_symlink(fs::relative(folder, drm), drm / name);
        if (!target.empty())
            fs::create_directory_symlink(target, folder / "ddc");
    }

    // An adapter folder under the GPU; a link to it as the kernel writes it.
    fs::path adapter(const std::string &name)
    {
        fs::create_directories(gpu / name);
        return fs::path("../..") / name;
    }

    std::vector<std::string> listed()
    {
        std::vector<std::string> text;
        const ConnectorList list = discover_ddc_connectors(drm);
        EXPECT_EQ(list.error, 0);
        for (const auto &c : list.connectors)
            text.push_back(c.name + " i2c-" + std::to_string(c.adapter));
        return text;
    }
};

} // namespace

TEST_F(FakeSysfs, ConnectorsAreOrderedByCardThenNaturallyByName)
{
    connector("card0-VGA-1", adapter("i2c-5"));
    connector("card0-DP-10", adapter("i2c-7"));
    connector("card0-DP-2", adapter("i2c-6"));
    connector("card10-VGA-1", root / "devices" / "i2c-2");
    connector("card2-LVDS-1", adapter("i2c-1"));
    connector("card1-DVI-I-1", adapter("i2c-9"));
    connector("card1-DVI-D-1", adapter("i2c-9"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"card0-DP-2 i2c-6", "card0-DP-10 i2c-7", "card0-VGA-1 i2c-5",
                                                  "card1-DVI-D-1 i2c-9", "card1-DVI-I-1 i2c-9",
                                                  "card2-LVDS-1 i2c-1", "card10-VGA-1 i2c-2"}));
}

TEST_F(FakeSysfs, OnlyConnectorsWhoseDdcLinkNamesAnAdapterAreOutputs)
{
    connector("card0-VGA-1", adapter("i2c-5"));
    connector("card0-HDMI-A-1", {});                  // no ddc link
    connector("card0-eDP-1", adapter("drm_dp_aux0")); // not an i2c adapter
    connector("card0-DP-1", adapter("i2c-3x"));
    connector("card0-DP-2", adapter("i2c-"));
    connector("card0-DP-3", {});
    std::ofstream(gpu / "drm" / "card0-DP-3" / "ddc") << "i2c-4\n"; // a file, not a link
    fs::create_directories(drm / "card0");
    fs::create_directories(drm / "renderD128");
    std::ofstream(drm / "version") << "drm 1.1.0 20060810\n";
    fs::create_directories(drm / "cardX-VGA-1");
    fs::create_directory_symlink("../../i2c-8", drm / "cardX-VGA-1" / "ddc");
    fs::create_directories(drm / "card3-");
    fs::create_directory_symlink("../../i2c-8", drm / "card3-" / "ddc");
    fs::create_directories(drm / "i2c-0");
    // Adapters with no connector, such as the motherboard's SMBus, are no outputs.
    fs::create_directories(root / "devices" / "pci0000:00" / "0000:00:1f.3" / "i2c-0");
    fs::create_directories(root / "class" / "i2c-adapter");
    fs::create_directory_symlink("../../devices/pci0000:00/0000:00:1f.3/i2c-0",
                                 root / "class" / "i2c-adapter" / "i2c-0");
    EXPECT_EQ(listed(), (std::vector<std::string>{"card0-VGA-1 i2c-5"}));
}

TEST_F(FakeSysfs, TheAdapterIsTakenFromTheLinkEvenWhenItDangles)
{
    // The bus is checked when it is opened (it must be the i2c-dev node of
    // that adapter); the link itself is what names it.
    connector("card0-VGA-1", "/nonexistent/i2c-12");
    EXPECT_EQ(listed(), (std::vector<std::string>{"card0-VGA-1 i2c-12"}));
}

TEST_F(FakeSysfs, NoConnectorsGiveAnEmptyList)
{
    EXPECT_EQ(listed(), std::vector<std::string>{});
}

TEST_F(FakeSysfs, AMissingFolderIsAnError)
{
    const ConnectorList list = discover_ddc_connectors(root / "nonexistent");
    EXPECT_EQ(list.error, ENOENT);
    EXPECT_TRUE(list.connectors.empty());
}

TEST(ConnectorOrder, ComparesCardNumbersAndDigitRunsByValue)
{
    struct Case {
        DdcConnector a, b;
        bool before;
    };
    const Case cases[] = {
        {{"card0-VGA-1", 0, 0}, {"card1-DP-1", 1, 0}, true},
        {{"card9-VGA-1", 9, 0}, {"card10-DP-1", 10, 0}, true},
        {{"card0-DP-2", 0, 0}, {"card0-DP-10", 0, 0}, true},
        {{"card0-DP-10", 0, 0}, {"card0-DP-2", 0, 0}, false},
        {{"card0-DP-1", 0, 0}, {"card0-DVI-D-1", 0, 0}, true},
        {{"card0-HDMI-A-1", 0, 0}, {"card0-HDMI-A-1", 0, 0}, false},
        {{"card0-HDMI-A-2", 0, 0}, {"card0-HDMI-B-1", 0, 0}, true},
        {{"card0-DP-1", 0, 0}, {"card0-DP-1-1", 0, 0}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(connector_before(c.a, c.b), c.before) << c.a.name << " vs " << c.b.name;
}
