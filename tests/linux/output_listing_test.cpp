// The outputs as listed from a fake sysfs tree: connector status and the EDID
// the driver holds, in output-number order, and the ways listing can fail.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output_listing.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Each test builds a small sysfs-like tree in its own scratch folder, runs list_drm_outputs on it
// once, and compares the return value, the list and the error text. SetUp makes the class/drm
// folder, and connector() adds entries to it as links into a separate devices folder. What the
// listing reports through log ends up in err, so a test can also check that nothing was said. The
// adapters folder handed to the listing does not exist in any of these tests.
class Listing : public ::testing::Test {
protected:
    ScratchDir scratch{"listing"};
    fs::path root;
    fs::path drm;
    std::ostringstream err;
    OsErrorLog log{err};

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running. With an empty path the
        // folders below would be created relative to the current directory.
        ASSERT_FALSE(scratch.path().empty());
        root = scratch.path();
        drm = root / "class" / "drm";
        fs::create_directories(drm);
    }

    // A connector with a ddc link to i2c-<adapter>, its status file holding
    // status (none when empty) and its edid file holding edid.
    void connector(const std::string &name, int adapter, const std::string &status, const std::string &edid)
    {
        const fs::path folder = root / "devices" / "card" / name;
        fs::create_directories(folder);
        fs::create_directory_symlink(folder, drm / name);
        // The link dangles, since no i2c-<adapter> folder is created; the expected "i2c-5" can
        // only come from the link's target text.
        fs::create_directory_symlink("../../i2c-" + std::to_string(adapter), folder / "ddc");
        if (!status.empty())
            std::ofstream(folder / "status") << status;
        // The file is created even for an empty edid, so that case is a file of length zero and
        // not a missing one.
        std::ofstream(folder / "edid", std::ios::binary) << edid;
    }
};

std::string bytes_text(const std::vector<std::uint8_t> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST_F(Listing, EachDdcConnectorWithItsStatusAndEdidInOutputOrder)
{
    const std::string edid(128, '\x5A');
    const std::string with_extension = std::string(128, '\x01') + std::string(128, '\x02');
    // Created out of order on purpose, so the result has to be sorted by the listing.
    connector("card0-VGA-1", 5, "connected\n", edid);
    connector("card0-DP-10", 7, "disconnected\n", "");
    connector("card0-DP-2", 6, "unknown\n", "");
    connector("card1-HDMI-A-1", 9, "connected\n", with_extension);
    // Without a status file the state is expected to be unknown; the explicit length keeps the
    // three zero bytes, which a C string would lose.
    connector("card1-DVI-D-1", 8, "", std::string(3, '\0'));
    fs::create_directories(drm / "card0-eDP-1"); // no ddc link: no output
    std::ofstream(drm / "card0-eDP-1" / "status") << "connected\n";

    std::vector<ListedOutput> outputs;
    ASSERT_EQ(list_drm_outputs(drm, root / "no-adapters", log, &outputs), 0);
    EXPECT_EQ(err.str(), "");
    struct Want {
        const char *connector, *adapter;
        OutputState state;
        std::string edid;
    };
    // Numbers in names compare by value: DP-2 comes before DP-10, where plain text order would put
    // DP-10 first.
    const Want want[] = {
        {"card0-DP-2", "i2c-6", OutputState::unknown, ""},
        {"card0-DP-10", "i2c-7", OutputState::disconnected, ""},
        {"card0-VGA-1", "i2c-5", OutputState::connected, edid},
        {"card1-DVI-D-1", "i2c-8", OutputState::unknown, std::string(3, '\0')},
        {"card1-HDMI-A-1", "i2c-9", OutputState::connected, with_extension},
    };
    // Fatal, because the loop indexes want by the size of outputs.
    ASSERT_EQ(outputs.size(), std::size(want));
    for (unsigned i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(outputs[i].number, i);
        EXPECT_EQ(outputs[i].connector, want[i].connector);
        EXPECT_EQ(outputs[i].adapter, want[i].adapter) << want[i].connector;
        EXPECT_EQ(outputs[i].state, want[i].state) << want[i].connector;
        EXPECT_EQ(bytes_text(outputs[i].edid), want[i].edid) << want[i].connector;
    }
}

TEST_F(Listing, AnEdidLargerThanAnyRealOneIsCut)
{
    // The excess of 100 bytes is dropped without an error: the call still returns 0.
    connector("card0-VGA-1", 5, "connected\n", std::string(max_edid_bytes + 100, '\x11'));
    std::vector<ListedOutput> outputs;
    ASSERT_EQ(list_drm_outputs(drm, root / "no-adapters", log, &outputs), 0);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].edid.size(), max_edid_bytes);
}

TEST_F(Listing, NoConnectorIsAnEmptyListWithANote)
{
    std::vector<ListedOutput> outputs;
    // An empty list is still a success; only the note tells it from a normal run.
    EXPECT_EQ(list_drm_outputs(drm, root / "no-adapters", log, &outputs), 0);
    EXPECT_TRUE(outputs.empty());
    EXPECT_EQ(err.str(), drm.string() + ": no display connector with a DDC bus\n");
}

TEST_F(Listing, AFolderThatCannotBeReadFailsTheListing)
{
    std::vector<ListedOutput> outputs;
    EXPECT_EQ(list_drm_outputs(root / "nonexistent", root / "no-adapters", log, &outputs), 1);
    EXPECT_TRUE(outputs.empty());
    EXPECT_EQ(err.str(), (root / "nonexistent").string() + ": No such file or directory\n");
}
