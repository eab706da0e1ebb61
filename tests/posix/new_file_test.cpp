// The seam's file that never replaces another one, on POSIX: whatever holds
// the name when the temporary file is to take it stays, and nothing is left
// behind. (The run refuses a taken name before it starts; this is the case
// of a name taken while the run went on.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

const std::uint8_t bytes[] = {0x00, 0xFF, 0x0A, 0x41};

std::size_t entries_in(const std::string &folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const fs::directory_entry &entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

TEST(NewFile, IsMadeWithTheBytesAndAnOrdinaryMode)
{
    ScratchDir scratch("new_file");
    const std::string name = scratch.file("backup.bin");
    const mode_t mask = umask(022);
    ASSERT_EQ(platform_save_new_file(name.c_str(), bytes, sizeof bytes), 0);
    umask(mask);
    EXPECT_EQ(scratch.read("backup.bin"), std::string("\0\xFF\x0A\x41", 4));
    struct stat status {};
    ASSERT_EQ(stat(name.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u) << "not mkstemp's 0600";
    EXPECT_EQ(entries_in(scratch.path()), 1u);
    EXPECT_TRUE(platform_name_taken(name.c_str()));
}

TEST(NewFile, NeverReplacesWhatHoldsTheName)
{
    ScratchDir scratch("new_file");
    scratch.write("file.txt", "keep me");
    fs::create_symlink("nowhere", scratch.file("dangling"));
    fs::create_directory(scratch.file("folder"));
    for (const char *taken : {"file.txt", "dangling", "folder"}) {
        const std::string name = scratch.file(taken);
        EXPECT_TRUE(platform_name_taken(name.c_str())) << taken;
        testing::internal::CaptureStderr();
        EXPECT_NE(platform_save_new_file(name.c_str(), bytes, sizeof bytes), 0) << taken;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, name + " could not be saved: File exists\n") << taken;
    }
    EXPECT_EQ(scratch.read("file.txt"), "keep me");
    EXPECT_FALSE(fs::exists(scratch.file("nowhere")));
    EXPECT_TRUE(fs::is_empty(scratch.file("folder")));
    EXPECT_EQ(entries_in(scratch.path()), 3u) << "no temporary file is left";
    EXPECT_FALSE(platform_name_taken(scratch.file("free").c_str()));
}

} // namespace
