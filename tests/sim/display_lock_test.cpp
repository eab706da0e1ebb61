// A described display is one run's from before its file is read until its
// EEPROM contents are saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "scratch_dir.h"
#include "virtual_display.h"

namespace {

// Checks when the lock beside a display description is taken and let go, by loading a description
// and then trying the lock through a second descriptor. load_file must take it and finish must
// release it; TearDown resets the display while the scratch folder still exists. Further tests
// cover a lock already held, a description reached through a link, and a link lying at the lock
// file's name.
class Lock : public ::testing::Test {
protected:
    void SetUp() override { dir.write("display.json", R"({"clock": "virtual", "call_log": "calls.txt"})"); }
    void TearDown() override { virtual_display::reset(); }

    // Whether another process could take the lock now; it is let go again.
    bool lock_is_free(const std::string &name = "display.json.lock") const
    {
        const int fd = ::open(dir.file(name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // flock locks belong to the open file, not to the process, so this separate open conflicts
        // with the display's own just as another process would. A missing lock file also counts as
        // not free.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }

    int load(std::string *fault, const std::string &name = "display.json") const
    {
        *fault = virtual_display::load_file(dir.file(name));
        return fault->empty() ? 0 : 1;
    }

    ScratchDir dir;
};

} // namespace

TEST_F(Lock, IsHeldFromTheLoadUntilTheRunEnds)
{
    std::string fault;
    ASSERT_EQ(load(&fault), 0) << fault;
    EXPECT_FALSE(lock_is_free());
    EXPECT_EQ(virtual_display::finish(), 0);
    EXPECT_TRUE(lock_is_free());
}

TEST_F(Lock, ASecondRunIsRefusedBeforeTheFileIsReadAndTouchesNothing)
{
    dir.write("display.json.lock", "");
    const int other = ::open(dir.file("display.json.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    std::string fault;
    EXPECT_NE(load(&fault), 0);
    EXPECT_EQ(fault, "in use by another run (lock file " + dir.file("display.json.lock") + ")");
    EXPECT_FALSE(std::filesystem::exists(dir.file("calls.txt"))) << "the call log is not even created";
    ::close(other);
    // Closing the other descriptor dropped its lock, so the same load now succeeds.
    EXPECT_EQ(load(&fault), 0) << fault;
}

TEST_F(Lock, ADescriptionReachedThroughALinkIsLockedBesideTheFileItself)
{
    std::filesystem::create_directory(dir.file("links"));
    std::filesystem::create_symlink(dir.file("display.json"), dir.file("links/mine.json"));
    std::string fault;
    ASSERT_EQ(load(&fault, "links/mine.json"), 0) << fault;
    EXPECT_FALSE(lock_is_free());
    EXPECT_FALSE(std::filesystem::exists(dir.file("links/mine.json.lock")));
}

TEST_F(Lock, ALinkLeftAtTheLockFileNameIsNeverFollowed)
{
    dir.write("elsewhere", "kept");
    std::filesystem::create_symlink(dir.file("elsewhere"), dir.file("display.json.lock"));
    std::string fault;
    EXPECT_NE(load(&fault), 0);
    // The system text is that of ELOOP, which open gives on Linux when O_NOFOLLOW meets a link.
    EXPECT_EQ(fault, "cannot open the lock file " + dir.file("display.json.lock") +
                         ": Too many levels of symbolic links");
    EXPECT_EQ(dir.read("elsewhere"), "kept");
    EXPECT_TRUE(lock_is_free("elsewhere"));
}
