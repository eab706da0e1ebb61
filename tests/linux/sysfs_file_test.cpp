// sysfs attributes read with plain system calls: whole, cut at the limit,
// the first line without its end, and nothing from a file that is not there
// or cannot be read.
#include <fstream>

#include <gtest/gtest.h>

#include "scratch_dir.h"
#include "sysfs_file.h"

namespace {

void write_file(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(SysfsFile, ReadsBytesUpToTheLimit)
{
    ScratchDir dir;
    const auto edid = std::filesystem::path(dir.file("edid"));
    std::string bytes(300, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i);
    write_file(edid, bytes);
    const auto whole = read_small_file(edid, 1024);
    ASSERT_EQ(whole.size(), 300u);
    EXPECT_EQ(whole[0], 0);
    EXPECT_EQ(whole[13], 13);
    EXPECT_EQ(whole[299], 299 % 256);
    EXPECT_EQ(read_small_file(edid, 256).size(), 256u);
    EXPECT_TRUE(read_small_file(std::filesystem::path(dir.file("missing")), 256).empty());
    // A folder opens but cannot be read.
    EXPECT_TRUE(read_small_file(std::filesystem::path(dir.path()), 256).empty());
}

TEST(SysfsFile, TakesTheFirstLineWithoutItsEnd)
{
    ScratchDir dir;
    struct Case {
        const char *text;
        const char *line;
    } cases[] = {
        {"connected\n", "connected"},
        {"disconnected", "disconnected"},
        {"SMBus stub driver\nmore\n", "SMBus stub driver"},
        {"\n", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        const auto file = std::filesystem::path(dir.file("status"));
        write_file(file, c.text);
        EXPECT_EQ(read_first_line(file), c.line) << c.text;
    }
    EXPECT_EQ(read_first_line(std::filesystem::path(dir.file("missing"))), "");
}
