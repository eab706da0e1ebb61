// --override on a fake kernel: the DRM class folder and debugfs as plain
// folders and files. What is written where, what is printed, and each
// refusal before anything is written.
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "kernel_edid_override.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder tree, and the folders under test are handed over in KernelFolders,
// so nothing outside the scratch folder is touched. No kernel stands behind the files: a write
// changes just the file written, and a test that needs the kernel's answer puts it there
// beforehand.
class Override : public ::testing::Test {
protected:
    ScratchDir scratch{"override"};
    fs::path root;
    KernelFolders folders;
    std::ostringstream err;
    // Refers to err, so err has to be declared before it: members are constructed in the order of
    // their declaration.
    OsErrorLog log{err};
    // Written with parentheses because braces would be read as a list of two elements. The fill
    // differs from the 0x11 of the HDMI connector's edid file, so old and new bytes can't be
    // mistaken for each other.
    std::vector<std::uint8_t> edid = std::vector<std::uint8_t>(256, 0x5A);

    void SetUp() override
    {
        // With an empty path, root would be empty too and the folders below would be created
        // relative to the current folder; a fatal failure here also skips the test body.
        ASSERT_FALSE(scratch.path().empty());
        root = scratch.path();
        folders = {root / "class" / "drm", root / "debug" / "dri"};
        // connector() puts its links into this folder and doesn't create it.
        fs::create_directories(folders.drm_class);
        // An empty edid file stands for a display without an EDID; the other connector reports 128
        // bytes, half the size of the override.
        connector("card0-VGA-1", 4, "");
        connector("card0-HDMI-A-1", 5, std::string(128, '\x11'));
    }

    // A connector with a ddc link, its status and edid files, and its
    // debugfs folder with an empty edid_override. card0-HDMI-A-1 is output
    // 0, card0-VGA-1 output 1.
    void connector(const std::string &name, int adapter, const std::string &edid_file)
    {
        const fs::path folder = root / "devices" / name;
        fs::create_directories(folder);
        fs::create_directory_symlink(folder, folders.drm_class / name);
        // The link dangles on purpose: nothing is created at its target, so the adapter number can
        // come only from the link's own text, as 5 from "../../i2c-5".
        fs::create_directory_symlink("../../i2c-" + std::to_string(adapter), folder / "ddc");
        std::ofstream(folder / "status"); // written to, never read here
        std::ofstream(folder / "edid", std::ios::binary) << edid_file;
        // Cut after the first dash only, since connector names have dashes of their own:
        // "card0-HDMI-A-1" becomes "HDMI-A-1".
        const fs::path debug = folders.debug_dri / "0" / name.substr(name.find('-') + 1);
        fs::create_directories(debug);
        std::ofstream(debug / "edid_override");
    }

    fs::path debug(const std::string &name) const { return folders.debug_dri / "0" / name; }
    fs::path sysfs(const std::string &name) const { return folders.drm_class / name; }

    // A file that is missing or can't be opened reads as "", the same as an empty one, so a
    // comparison with "" shows that nothing was written but not that the file exists.
    static std::string read(const fs::path &file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The kernel taking the override: its edid file then holds the bytes.
    void kernel_takes(const std::string &name)
    {
        // Opening for output truncates, so the 128 bytes from SetUp are replaced and not followed
        // by the new ones.
        std::ofstream(sysfs(name) / "edid", std::ios::binary) << std::string(edid.begin(), edid.end());
    }

    // Returns the exit status and all that went to standard output; what goes to the log stays in
    // err. The file name is only a name for the messages: no such file is created here, the bytes
    // come from edid.
    std::pair<int, std::string> run(std::int32_t output, bool reset, const char *file = "quill.bin")
    {
        testing::internal::CaptureStdout();
        // A null pointer is what asks for a reset; the size is still 256 then.
        const int status = override_kernel_edid(folders, output, reset ? nullptr : edid.data(), edid.size(),
                                                file, log);
        return {status, testing::internal::GetCapturedStdout()};
    }
};

} // namespace

TEST_F(Override, TheBytesGoToEdidOverrideAndTheConnectorIsProbedAgain)
{
    // Has to come before run(): the edid file is compared within that call, and nothing would fill
    // it in between.
    kernel_takes("card0-HDMI-A-1");
    const auto [status, out] = run(0, false);
    EXPECT_EQ(out, "the kernel now reports quill.bin as the EDID of card0-HDMI-A-1 (256 bytes)\n"
                   "for every boot (nothing above lasts past one, and no boot file was changed):\n"
                   "  sudo mkdir -p /lib/firmware/edid && sudo cp quill.bin /lib/firmware/edid/quill.bin\n"
                   "  the kernel parameter drm.edid_firmware=HDMI-A-1:edid/quill.bin\n"
                   "  on Debian: an initramfs-tools hook that copies /lib/firmware/edid/quill.bin into the "
                   "initramfs, then sudo update-initramfs -u (the README shows one)\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(read(debug("HDMI-A-1") / "edid_override"), std::string(edid.begin(), edid.end()));
    // Without a trigger_hotplug file the new probe is asked for through the connector's status
    // file.
    EXPECT_EQ(read(sysfs("card0-HDMI-A-1") / "status"), "detect") << "the modes read again";
    EXPECT_EQ(read(debug("VGA-1") / "edid_override"), "") << "the other output untouched";
}

TEST_F(Override, ATextFileIsToldHowToBecomeTheFirmwareFile)
{
    kernel_takes("card0-VGA-1");
    // The folder is dropped and the ending changed for the firmware file: saved/fixed.txt leads to
    // fixed.bin in each command and in the kernel parameter.
    const auto [status, out] = run(1, false, "saved/fixed.txt");
    EXPECT_EQ(out, "the kernel now reports saved/fixed.txt as the EDID of card0-VGA-1 (256 bytes)\n"
                   "for every boot (nothing above lasts past one, and no boot file was changed):\n"
                   "  ddcedid --edit saved/fixed.txt fixed.bin (a binary copy), then sudo mkdir -p "
                   "/lib/firmware/edid && sudo cp fixed.bin /lib/firmware/edid/\n"
                   "  the kernel parameter drm.edid_firmware=VGA-1:edid/fixed.bin\n"
                   "  on Debian: an initramfs-tools hook that copies /lib/firmware/edid/fixed.bin into the "
                   "initramfs, then sudo update-initramfs -u (the README shows one)\n");
    EXPECT_EQ(status, 0);
}

TEST_F(Override, ADriversHotplugTriggerIsUsedWhereItHasOne)
{
    // The file's mere existence selects this way of probing; status must then stay empty, as the
    // two ways are alternatives.
    std::ofstream(debug("HDMI-A-1") / "trigger_hotplug");
    kernel_takes("card0-HDMI-A-1");
    EXPECT_EQ(run(0, false).first, 0);
    EXPECT_EQ(read(debug("HDMI-A-1") / "trigger_hotplug"), "1");
    EXPECT_EQ(read(sysfs("card0-HDMI-A-1") / "status"), "");
}

// The kernel keeping its own EDID is a failure, said so: no lasting form.
TEST_F(Override, AKernelThatReportsAnotherEdidFailsTheRun)
{
    // kernel_takes() is left out, so the edid file still has its 128 bytes of 0x11 after the
    // write.
    const auto [status, out] = run(0, false);
    EXPECT_EQ(out, "the kernel reports another EDID for card0-HDMI-A-1 than quill.bin (128 bytes, not 256): "
                   "it did not take the override\n");
    EXPECT_EQ(status, 1);
}

TEST_F(Override, ResetWritesTheWordAndSaysWhatTheKernelReadsNow)
{
    // Not const, because std::tie assigns the second run's results to the same two names.
    auto [status, out] = run(0, true);
    EXPECT_EQ(out, "override taken back: the kernel reports the display's own EDID for card0-HDMI-A-1 "
                   "(128 bytes)\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read(debug("HDMI-A-1") / "edid_override"), "reset");
    EXPECT_EQ(read(sysfs("card0-HDMI-A-1") / "status"), "detect");
    // The VGA connector's edid file is empty. After a reset that is a valid answer, so the status
    // is 0 here too.
    std::tie(status, out) = run(1, true);
    EXPECT_EQ(out, "override taken back: the kernel reports no EDID for card0-VGA-1 (it reads none from the "
                   "display)\n");
    EXPECT_EQ(status, 0);
}

// Each refusal is one line, and nothing is written.
TEST_F(Override, AMissingOutputDebugfsOrOverrideFileIsRefused)
{
    const std::string hdmi_override = (debug("HDMI-A-1") / "edid_override").string();
    const struct {
        std::int32_t output;
        std::function<void()> prepare;
        std::string line;
    } cases[] = {
        {2, [] {}, "option --override: there is no output 2 (ddcedid -l lists them)\n"},
        {-1, [] {}, "option --override: there is no output -1 (ddcedid -l lists them)\n"},
        {0, [this] { fs::remove(debug("HDMI-A-1") / "edid_override"); },
         "option --override: the kernel has no " + hdmi_override + " for output 0 (card0-HDMI-A-1)\n"},
        {0, [this] { fs::remove_all(folders.debug_dri); },
         "option --override needs the kernel's debugfs, which only root reads: " + folders.debug_dri.string() +
             " is missing or not readable (as root: mount -t debugfs none /sys/kernel/debug)\n"},
    };
    // The cases share one tree and their changes add up, so their order matters: the last one
    // removes the whole debugfs folder when edid_override of output 0 is already gone, and the
    // missing debugfs is what gets reported.
    for (const auto &c : cases) {
        c.prepare();
        const auto [status, out] = run(c.output, false);
        EXPECT_EQ(out, c.line);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(read(sysfs("card0-HDMI-A-1") / "status"), "") << c.line;
        // In the last case this file is gone as well and reads as "" for that reason.
        EXPECT_EQ(read(debug("VGA-1") / "edid_override"), "") << c.line;
    }
    // These refusals are printed on standard output; the log is kept for errors of the system.
    EXPECT_EQ(err.str(), "");
}

// debugfs is root's: to anyone else its folders cannot even be looked into,
// which is a refusal like a missing one, never an exception.
TEST_F(Override, ADebugfsThatCannotBeReadIsRefused)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    // Taking the rights from the parent makes even the lookup of the dri folder fail, where a
    // missing folder would merely not be found.
    fs::permissions(folders.debug_dri.parent_path(), fs::perms::none);
    const auto [status, out] = run(0, false);
    // Given back before the checks, so the tree is accessible again whatever they find.
    fs::permissions(folders.debug_dri.parent_path(), fs::perms::owner_all);
    EXPECT_EQ(out, "option --override needs the kernel's debugfs, which only root reads: " +
                       folders.debug_dri.string() +
                       " is missing or not readable (as root: mount -t debugfs none /sys/kernel/debug)\n");
    EXPECT_EQ(status, 1);
}

TEST_F(Override, AnOverrideTheKernelRefusesIsReportedWithItsReason)
{
    fs::remove(debug("HDMI-A-1") / "edid_override");
    // A folder of that name passes for an existing entry, yet opening it for writing fails, for
    // root as well. That gets past the check for a missing file and into the failing write.
    fs::create_directory(debug("HDMI-A-1") / "edid_override"); // open() fails: EISDIR
    const auto [status, out] = run(0, false);
    EXPECT_EQ(out, "option --override: the kernel did not take the EDID for card0-HDMI-A-1\n");
    EXPECT_EQ(err.str(), (debug("HDMI-A-1") / "edid_override").string() + ": Is a directory\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(read(sysfs("card0-HDMI-A-1") / "status"), "") << "not probed";

    // Removes the links but not the device folders they point to. Output 1, valid until now, has
    // to fail with a status and not with an exception.
    fs::remove_all(folders.drm_class);
    EXPECT_EQ(run(1, false).first, 1);
}
