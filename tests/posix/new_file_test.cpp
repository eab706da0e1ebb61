// The seam's file that never replaces another one, on POSIX: whatever holds
// the name when the new file is to take it stays, and nothing is left
// behind. (The run refuses a taken name before it starts; this is the case
// of a name taken while the run went on.)
//
// The executable is linked with open, linkat and fsync wrapped, so that a
// test can take away the file system's unnamed files or the ways to name
// one, and look at the folder at the moment the bytes are flushed: what a
// run killed then would leave.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// errno for an O_TMPFILE open, for a link of /proc/self/fd/N and for a
// link of a descriptor (AT_EMPTY_PATH); 0: the system's answer.
int unnamed_open_error = 0;
int proc_link_error = 0;
int descriptor_link_error = 0;
std::function<void()> on_fsync;

} // namespace

extern "C" {
int __real_open(const char *path, int flags, ...);
int __real_linkat(int olddirfd, const char *oldpath, int newdirfd, const char *newpath, int flags);
int __real_fsync(int fd);

int __wrap_open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && unnamed_open_error != 0) {
        errno = unnamed_open_error;
        return -1;
    }
    return __real_open(path, flags, mode);
}

int __wrap_linkat(int olddirfd, const char *oldpath, int newdirfd, const char *newpath, int flags)
{
    const int error = (flags & AT_EMPTY_PATH) != 0                           ? descriptor_link_error
                      : std::string(oldpath).rfind("/proc/self/fd/", 0) == 0 ? proc_link_error
                                                                             : 0;
    if (error != 0) {
        errno = error;
        return -1;
    }
    return __real_linkat(olddirfd, oldpath, newdirfd, newpath, flags);
}

int __wrap_fsync(int fd)
{
    if (on_fsync)
        on_fsync();
    return __real_fsync(fd);
}
}

namespace {

const std::uint8_t bytes[] = {0x00, 0xFF, 0x0A, 0x41};

std::vector<std::string> entries_in(const std::string &folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The ways the new file is made, as the system allows them.
struct Way {
    const char *what;
    int unnamed_open_error;
    int proc_link_error;
    int descriptor_link_error;
    bool named_temporary; // a ".ddcedid-XXXXXX" file holds the bytes meanwhile
};

const Way ways[] = {
    {"unnamed, named through /proc", 0, 0, 0, false},
    {"unnamed, no /proc: the descriptor linked", 0, ENOENT, 0, false},
    {"unnamed, no way to name it", 0, ENOENT, EPERM, true},
    {"no unnamed files on the file system", EOPNOTSUPP, 0, 0, true},
    {"a kernel without unnamed files", EISDIR, 0, 0, true},
};

class NewFile : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override
    {
        unnamed_open_error = GetParam().unnamed_open_error;
        proc_link_error = GetParam().proc_link_error;
        descriptor_link_error = GetParam().descriptor_link_error;
    }
    void TearDown() override
    {
        unnamed_open_error = proc_link_error = descriptor_link_error = 0;
        on_fsync = nullptr;
    }
};

// Whether this process may link a descriptor itself (AT_EMPTY_PATH needs
// CAP_DAC_READ_SEARCH on most kernels).
bool descriptor_links_allowed()
{
    ScratchDir scratch("link_probe");
    const int fd = __real_open(scratch.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool allowed = __real_linkat(fd, "", AT_FDCWD, scratch.file("probe").c_str(), AT_EMPTY_PATH) == 0;
    close(fd);
    return allowed;
}

// Whether the bytes sit in a named temporary file meanwhile, on this system.
bool named_temporary(const Way &way)
{
    if (way.named_temporary)
        return true;
    return way.proc_link_error != 0 && !descriptor_links_allowed();
}

void PrintTo(const Way &way, std::ostream *out)
{
    *out << way.what;
}

} // namespace

TEST_P(NewFile, IsMadeWithTheBytesAndAnOrdinaryMode)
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
    EXPECT_EQ(entries_in(scratch.path()), std::vector<std::string>{"backup.bin"});
    EXPECT_TRUE(platform_name_taken(name.c_str()));
}

// Until the bytes are on the disk the name is not taken: at every flush the
// folder holds either the name, whole, or nothing new at all where the file
// system has unnamed files; a run killed meanwhile leaves no file behind.
// Without them, a ".ddcedid-XXXXXX" file holds the bytes meanwhile.
TEST_P(NewFile, AKilledSaveLeavesNothingWhereTheFileSystemHasUnnamedFiles)
{
    ScratchDir scratch("new_file");
    scratch.write("other.txt", "there before");
    std::vector<std::vector<std::string>> at_flushes;
    on_fsync = [&] { at_flushes.push_back(entries_in(scratch.path())); };
    ASSERT_EQ(platform_save_new_file(scratch.file("backup.bin").c_str(), bytes, sizeof bytes), 0);
    on_fsync = nullptr;
    const std::vector<std::string> before{"other.txt"};
    const std::vector<std::string> after{"backup.bin", "other.txt"};
    bool temporary_seen = false;
    for (const auto &entries : at_flushes) {
        if (entries == before || entries == after)
            continue;
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].rfind(".ddcedid-", 0), 0u) << entries[0];
        temporary_seen = true;
    }
    EXPECT_EQ(temporary_seen, named_temporary(GetParam()));
    ASSERT_FALSE(at_flushes.empty());
    if (!named_temporary(GetParam())) {
        EXPECT_EQ(at_flushes.front(), before) << "the file's own flush comes before its name";
    }
    EXPECT_EQ(entries_in(scratch.path()), after);
}

TEST_P(NewFile, NeverReplacesWhatHoldsTheName)
{
    ScratchDir scratch("new_file");
    scratch.write("file.txt", "keep me");
    fs::create_symlink("nowhere", scratch.file("dangling"));
    fs::create_symlink("file.txt", scratch.file("link"));
    fs::create_directory(scratch.file("folder"));
    for (const char *taken : {"file.txt", "dangling", "link", "folder"}) {
        const std::string name = scratch.file(taken);
        EXPECT_TRUE(platform_name_taken(name.c_str())) << taken;
        testing::internal::CaptureStderr();
        EXPECT_NE(platform_save_new_file(name.c_str(), bytes, sizeof bytes), 0) << taken;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, name + " could not be saved: File exists\n") << taken;
    }
    EXPECT_EQ(scratch.read("file.txt"), "keep me");
    EXPECT_FALSE(fs::exists(scratch.file("nowhere")));
    EXPECT_TRUE(fs::is_symlink(scratch.file("link")));
    EXPECT_TRUE(fs::is_empty(scratch.file("folder")));
    EXPECT_EQ(entries_in(scratch.path()), (std::vector<std::string>{"dangling", "file.txt", "folder", "link"}))
        << "no temporary file is left";
    EXPECT_FALSE(platform_name_taken(scratch.file("free").c_str()));
}

INSTANTIATE_TEST_SUITE_P(Ways, NewFile, ::testing::ValuesIn(ways),
                         [](const ::testing::TestParamInfo<Way> &way) { return std::to_string(way.index); });
