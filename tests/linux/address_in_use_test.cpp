// A kernel driver bound at 50h on the output's adapter: i2c-dev refuses the
// bind with EBUSY, the run names the driver from a fake sysfs tree laid out
// as the kernel lays it out, and stops at the open before any transfer.
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "address_in_use.h"
#include "fake_kernel.h"
#include "run/run.h"
#include "scratch_dir.h"
#include "service_on_fake_kernel.h"
#include "test_seam.h"

namespace fs = std::filesystem;

namespace {

// One bind failure: the sysfs tree to build, the errno the fake opener gives, and the exact error
// text the run must write.
struct HeldCase {
    const char *what;
    int bind_error;
    // Clients "N-00AA" under adapter N's folder, each with a driver link to
    // driver when it is not empty.
    std::vector<std::pair<std::string, std::string>> clients;
    // Matters only when clients is empty, since client() creates the devices folder itself.
    bool sysfs_exists;
    const char *err;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description in place of
// its raw bytes.
void PrintTo(const HeldCase &c, std::ostream *out)
{
    *out << c.what;
}

// The line expected wherever no driver can be named for the client at 50h on adapter 3.
const char *const in_use_by_a_driver =
    "/dev/i2c-3: address 50h is in use by a kernel driver: unbind it or unload the module\n";

// Each case gets its own scratch sysfs tree and a fake kernel with a single connector, whose
// adapter is number 3. The client names and expected messages of the cases depend on that number.
class AddressInUse : public ::testing::TestWithParam<HeldCase>, protected ServiceOnFakeKernel {
protected:
    AddressInUse() : ServiceOnFakeKernel(ConnectorList{{{"card0-VGA-1", 0, 3}}, 0}) {}

    ScratchDir scratch{"sysfs"};
    fs::path devices; // bus/i2c/devices

    void SetUp() override
    {
        // A fatal failure here skips the test body. With an empty path the tree would be built
        // relative to the working directory.
        ASSERT_NE(scratch.path(), "");
        devices = fs::path(scratch.path()) / "bus" / "i2c" / "devices";
        opener.devices_folder = devices;
        // The pointer refers to a member of this fixture, so TearDown clears it before the fixture
        // is destroyed.
        seam_service = &service;
    }
    void TearDown() override { seam_service = nullptr; }

    // The client folder under its adapter's, linked from bus/i2c/devices,
    // and its driver link into bus/i2c/drivers when driver is given.
    void client(const std::string &name, const std::string &driver)
    {
        const fs::path root = scratch.path();
        // The digits before the dash choose the adapter's folder: "13-0050" goes under "i2c-13".
        const std::string adapter = "i2c-" + name.substr(0, name.find('-'));
        const fs::path folder = root / "devices" / "pci0000:00" / "0000:00:01.3" / adapter / name;
        fs::create_directories(folder);
        fs::create_directories(devices);
        // The target is relative to the folder that holds the link, here
        // ../../../devices/pci0000:00/0000:00:01.3/i2c-3/3-0050. Both folders are made first, so
        // that fs::relative works on existing paths.
        fs::create_directory_symlink(fs::relative(folder, devices), devices / name);
        if (driver.empty())
            return;
        const fs::path driver_folder = root / "bus" / "i2c" / "drivers" / driver;
        fs::create_directories(driver_folder);
        // The last component of this link's target is the driver's name, such as at24.
        fs::create_directory_symlink(fs::relative(driver_folder, folder), folder / "driver");
    }

    // Goes through the real command line parser and run. The words are arrays because argv needs
    // writable char pointers, and the count of 3 leaves out the closing null.
    static int run_patch()
    {
        char program[] = "ddcedid";
        char quiet[] = "-q";
        char patch[] = "-p";
        char *argv[] = {program, quiet, patch, nullptr};
        const ParsedCommandLine line = read_command_line(3, argv);
        return ddcedid_run(&line);
    }
};

} // namespace

TEST_P(AddressInUse, TheRunNamesTheHolderAndStopsAtTheOpen)
{
    const HeldCase &c = GetParam();
    if (c.sysfs_exists)
        fs::create_directories(devices);
    for (const auto &[name, driver] : c.clients)
        client(name, driver);
    opener.bind_error = c.bind_error;

    testing::internal::CaptureStdout();
    EXPECT_EQ(run_patch(), 1);
    // Standard output carries only the general failure lines; the reason with the device's name is
    // expected in err.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "failure attempting to begin DDC control\nFailure to open DDC channel\n");
    EXPECT_EQ(err.str(), c.err);
    // One open, of adapter 3: the run neither tries again nor moves on to another bus.
    EXPECT_EQ(opener.opened, (std::vector<unsigned>{3}));
    EXPECT_EQ(kernel.log(), "") << "not one transfer while the kernel holds the address";
}

// The clients at other places are near misses: another address (3-0051), adapters whose numbers
// contain a 3 (13-0050, 30-0050), and the same digits shifted (3-0500). Only the whole name may
// match. The EINVAL case keeps at24 bound at 3-0050, so its message shows that the errno decides
// whether a driver is looked for.
INSTANTIATE_TEST_SUITE_P(
    Holders, AddressInUse,
    ::testing::Values(
        HeldCase{"at24",
                 EBUSY,
                 {{"3-0050", "at24"}},
                 true,
                 "/dev/i2c-3: address 50h is in use by the kernel driver at24: "
                 "unbind it or unload the module\n"},
        HeldCase{"legacy eeprom driver",
                 EBUSY,
                 {{"3-0050", "eeprom"}},
                 true,
                 "/dev/i2c-3: address 50h is in use by the kernel driver eeprom: "
                 "unbind it or unload the module\n"},
        HeldCase{"client without a driver link", EBUSY, {{"3-0050", ""}}, true, in_use_by_a_driver},
        HeldCase{"no client on this adapter (a mux parent's)", EBUSY, {}, true, in_use_by_a_driver},
        HeldCase{"drivers only at other clients",
                 EBUSY,
                 {{"3-0051", "at24"}, {"13-0050", "at24"}, {"30-0050", "at24"}, {"3-0500", "at24"}},
                 true,
                 in_use_by_a_driver},
        HeldCase{"no sysfs at all", EBUSY, {}, false, in_use_by_a_driver},
        HeldCase{"another bind failure blames no driver",
                 EINVAL,
                 {{"3-0050", "at24"}},
                 true,
                 "/dev/i2c-3: Invalid argument\n"}),
    [](const ::testing::TestParamInfo<HeldCase> &param_info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, and names
        // must differ within the suite. The cast keeps isalnum defined for negative char values.
        std::string name;
        for (const char ch : std::string(param_info.param.what))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// The adapter number is decimal without padding, the address hexadecimal padded to four digits.
TEST(EepromClientName, IsTheAdapterAndTheFourDigitAddress)
{
    EXPECT_EQ(eeprom_client_name(0), "0-0050");
    EXPECT_EQ(eeprom_client_name(3), "3-0050");
    EXPECT_EQ(eeprom_client_name(12), "12-0050");
}

TEST(BindFailureReason, ADriverLinkThatIsNotANameIsNotShown)
{
    ScratchDir scratch("sysfs");
    const fs::path client = fs::path(scratch.path()) / "3-0050";
    fs::create_directories(client);
    // The link dangles, which create_symlink allows, and its last component holds a line feed and
    // an escape sequence. Printed as it stands, that would break the message's line and act on the
    // terminal, so the text without a driver name is expected.
    fs::create_symlink("../drivers/at24\n\x1b[2J", client / "driver");
    EXPECT_EQ(bind_failure_reason(EBUSY, scratch.path(), 3),
              "address 50h is in use by a kernel driver: unbind it or unload the module");
}
