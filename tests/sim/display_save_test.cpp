// Saving the EEPROM contents back into the display description at the end
// of a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "bus_master.h"
#include "display_saver.h"
#include "eeprom_text.h"
#include "line_drivers.h"
#include "scratch_dir.h"
#include "virtual_display.h"

namespace {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// Checks what the end of a run does to the description on disk. Most tests write a description,
// load it, change the EEPROM through the service calls and a bus master, call finish, and then
// compare the file's contents and often its inode, since a changed inode is what tells a replaced
// file from an untouched one. Two others call replace_file directly, to cover targets that must be
// refused and both ways of making the new file. The last covers an output file that cannot be
// written.
ino_t inode_of(const std::string &path)
{
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_ino;
}

class SaveBack : public ::testing::Test {
protected:
    void TearDown() override { virtual_display::reset(); }

    // A failed ASSERT returns from this helper only, so the calling test carries on after a
    // refused load.
    void load(const std::string &name) { ASSERT_EQ(virtual_display::load_file(dir.file(name)), ""); }

    // Takes control of the port and writes the bytes as the program does.
    static void write_through_calls(std::uint16_t port, std::uint8_t offset, const Bytes &data)
    {
        // Both calls must succeed before the lines are driven: the first takes no port, the second
        // names the one to control.
        ASSERT_EQ(sci(0x10).ax, 0x004F);
        ASSERT_EQ(sci(0x11, port).ax, 0x004F);
        ServiceLines lines(port);
        BusMaster master(lines);
        // Each byte goes out as a write of its own, at an offset kept to eight bits. Empty data
        // makes the two calls and writes nothing, which the "no write" case relies on.
        for (std::size_t i = 0; i < data.size(); ++i)
            ASSERT_TRUE(master.write_bytes(static_cast<std::uint8_t>(offset + i), {data[i]}));
    }

    static std::string spaced(const Bytes &bytes) { return format_eeprom_text(bytes); }

    ScratchDir dir;
    // Port 1's text has its own layout, which must survive untouched.
    const std::string port1_text = "10 11 12 13\n" + spaced(Bytes(124, 0x14));
    // Members are initialised in declaration order, so port1_text has to stay above this one.
    // ordered_json keeps fields in the order given, so comparing a parsed file with this value
    // checks their order too.
    const Json description = {
        {"comment", "bench monitor"},
        {"clock", "virtual"},
        {"call_us", 3},
        {"capabilities", {{"bl", 15}}},
        {"outputs",
         {{{"port", 0}, {"eeprom", spaced(Bytes(128, 0x00))}, {"write_cycle_ms", 1}},
          {{"port", 1}, {"eeprom", port1_text}},
          {{"port", 2}, {"absent", true}}}},
    };
};

TEST_F(SaveBack, ChangedContentsReplaceTheFileAndEveryOtherFieldIsKept)
{
    dir.write("display.json", description.dump(4));
    // A mode unlike the usual 0644 of a new file, so the check below fails if the mode is not
    // carried over.
    chmod(dir.file("display.json").c_str(), 0640);
    const ino_t before = inode_of(dir.file("display.json"));
    load("display.json");
    write_through_calls(0, 0x02, {0xAA, 0xBB});
    virtual_display::finish();

    Bytes expected(128, 0x00);
    expected[2] = 0xAA;
    expected[3] = 0xBB;
    Json wanted = description;
    wanted["outputs"][0]["eeprom"] = spaced(expected);
    // Parsed values are compared, so the file's indentation does not matter, but port 1's text
    // must match as a string, line break included.
    EXPECT_EQ(Json::parse(dir.read("display.json")), wanted);

    // The old file still exists while the new one is made, so the two cannot share an inode
    // number.
    EXPECT_NE(inode_of(dir.file("display.json")), before) << "a new file renamed over the old";
    struct stat status {};
    stat(dir.file("display.json").c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    std::set<std::string> entries;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        entries.insert(entry.path().filename().string());
    EXPECT_EQ(entries, (std::set<std::string>{"display.json", "display.json.lock"}))
        << "no temporary file left behind, the lock file kept for the next run";

    load("display.json");
    EXPECT_EQ(virtual_display::eeprom(0), expected) << "the saved file loads again";
}

TEST_F(SaveBack, ALargerPartIsSavedWithEveryByte)
{
    Bytes image(1024);
    // Each value fills four bytes, so the 256-byte segments all differ: segment 0 holds 0x00 to
    // 0x3F, segment 3 holds 0xC0 to 0xFF. A segment saved in the wrong place would show.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i / 4);
    const Json big = {{"clock", "virtual"}, {"outputs", {{{"eeprom", spaced(image)}, {"write_cycle_ms", 0}}}}};
    dir.write("display.json", big.dump(2));
    load("display.json");
    ASSERT_EQ(sci(0x11, 0).ax, 0x004F);
    ServiceLines lines(0);
    BusMaster master(lines);
    // write_through_calls has only an eight-bit offset, so the far end is reached by segment: 3 *
    // 256 + 0xFE = 0x3FE, and the two bytes land on the last two of the 1024.
    ASSERT_TRUE(master.write_segment(3, 0xFE, {0xAA, 0xBB}));
    virtual_display::finish();

    image[0x3FE] = 0xAA;
    image[0x3FF] = 0xBB;
    Json wanted = big;
    wanted["outputs"][0]["eeprom"] = spaced(image);
    EXPECT_EQ(Json::parse(dir.read("display.json")), wanted);
}

TEST_F(SaveBack, ARunThatChangesNothingLeavesTheFileAlone)
{
    const std::string text = description.dump(4);
    struct Case {
        const char *name;
        Bytes data;
    };
    // Port 0 starts as zeros, so the second case does write but changes nothing. What decides a
    // save is a difference in contents, not the fact of a write.
    const Case cases[] = {{"no write", {}}, {"the same bytes written again", {0x00, 0x00}}};
    for (const Case &c : cases) {
        dir.write("display.json", text);
        const ino_t before = inode_of(dir.file("display.json"));
        load("display.json");
        write_through_calls(0, 0x00, c.data);
        virtual_display::finish();
        EXPECT_EQ(dir.read("display.json"), text) << c.name;
        // Equal text alone would not reveal a file replaced by an identical copy; the inode does.
        EXPECT_EQ(inode_of(dir.file("display.json")), before) << c.name;
    }
}

TEST_F(SaveBack, AWriteProtectedOutputIsNeverSaved)
{
    Json protected_display = description;
    protected_display["outputs"][0]["write_protect"] = true;
    const std::string text = protected_display.dump();
    dir.write("display.json", text);
    load("display.json");
    // The helper requires the write to be acknowledged even here, and 0x42 differs from the stored
    // 0x00, so a protected part that took the byte would alter the file.
    write_through_calls(0, 0x00, {0x42});
    virtual_display::finish();
    EXPECT_EQ(dir.read("display.json"), text);
}

TEST_F(SaveBack, ADescriptionWithoutOutputsGainsTheBuiltInOnesWithTheChange)
{
    dir.write("display.json", R"({"clock": "virtual"})");
    load("display.json");
    write_through_calls(1, 0x7F, {0x00});
    virtual_display::finish();
    const Json saved = Json::parse(dir.read("display.json"));
    EXPECT_EQ(saved["clock"], "virtual");
    // This has to be an ASSERT: indexing a const array past its end below would be undefined.
    ASSERT_EQ(saved["outputs"].size(), 2u);
    EXPECT_EQ(saved["outputs"][0]["port"], 0);
    EXPECT_EQ(saved["outputs"][1]["port"], 1);
    Bytes dvi(builtin_edid(1).begin(), builtin_edid(1).end());
    dvi[0x7F] = 0x00;
    // The saved text of port 1 covers 256 bytes, with 0xFF after the EDID block, while port 0's
    // covers its block alone.
    dvi.resize(256, 0xFF);
    EXPECT_EQ(saved["outputs"][0]["eeprom"], spaced(Bytes(builtin_edid(0).begin(), builtin_edid(0).end())));
    EXPECT_EQ(saved["outputs"][1]["eeprom"], spaced(dvi));
}

TEST_F(SaveBack, OnlyTheFirstFinishSaves)
{
    dir.write("display.json", description.dump());
    load("display.json");
    write_through_calls(0, 0x00, {0x01});
    virtual_display::finish();
    // Stands as a marker: a second save would overwrite it with the display's contents.
    dir.write("display.json", "{}");
    virtual_display::finish();
    EXPECT_EQ(dir.read("display.json"), "{}");
}

TEST_F(SaveBack, ADisplayLoadedFromTextIsNeverSaved)
{
    std::string fault;
    ASSERT_EQ(virtual_display::load_json(description.dump(), &fault, dir.path()), 0) << fault;
    write_through_calls(0, 0x00, {0x01});
    virtual_display::finish();
    EXPECT_FALSE(std::filesystem::exists(dir.file("display.json")));
}

// Whatever was left at a name beside the description that a save could be
// expected to use (here the description's name with this process's number)
// is neither followed nor in the way.
TEST_F(SaveBack, TheNewFileIsCreatedAfreshWhateverLiesBesideTheDescription)
{
    const std::string guessable = dir.file("display.json.new-" + std::to_string(::getpid()));
    struct Case {
        const char *name;
        void (*plant)(const std::string &at, const ScratchDir &dir);
    };
    // The lambdas capture nothing, which is what lets them convert to plain function pointers; the
    // folder is therefore passed in.
    const Case cases[] = {
        {"a link to another file",
         [](const std::string &at, const ScratchDir &d) {
             std::filesystem::create_symlink(d.file("victim"), at);
         }},
        {"a directory",
         [](const std::string &at, const ScratchDir &) { std::filesystem::create_directory(at); }},
    };
    for (const Case &c : cases) {
        dir.write("victim", "kept");
        dir.write("display.json", description.dump(4));
        c.plant(guessable, dir);
        load("display.json");
        write_through_calls(0, 0x00, {0x01});
        EXPECT_EQ(virtual_display::finish(), 0) << c.name;
        EXPECT_EQ(dir.read("victim"), "kept") << c.name;
        EXPECT_EQ(virtual_display::eeprom(0).value()[0], 0x01);
        // The byte 0x01 written at offset 0 is saved as the leading "01 " of port 0's text, which
        // shows that the save went through in spite of the planted entry.
        EXPECT_EQ(Json::parse(dir.read("display.json"))["outputs"][0]["eeprom"].get<std::string>().substr(0, 3), "01 ")
            << c.name;
        // Frees the name for the next case. For the link this removes the link itself and leaves
        // its target.
        std::filesystem::remove_all(guessable);
    }
}

// Renaming a new file over a FIFO or a device node would replace the node
// itself. A name that leads to no file of its own (a pipe or a deleted file
// reached through /proc, as /dev/stdin is; a file gone) would have the new
// file made beside the name, wherever that is.
TEST_F(SaveBack, OnlyARegularFileThatIsThereIsReplaced)
{
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
    std::filesystem::create_symlink("fifo", dir.file("link"));
    std::filesystem::create_symlink("gone.json", dir.file("dangling.json"));
    dir.write("deleted.json", "{}");
    // The open descriptor keeps the unlinked file reachable through /proc/self/fd, where its link
    // text no longer names an existing file. The pipe's entry is alike: it can be opened, yet
    // resolves to no path.
    const int deleted = ::open(dir.file("deleted.json").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(deleted, 0);
    ::unlink(dir.file("deleted.json").c_str());
    struct Case {
        std::string path;
        std::string fault;
    };
    const std::string not_regular = "not a regular file";
    const std::string not_found = "cannot find the file: No such file or directory";
    std::vector<Case> cases = {
        {dir.file("fifo"), not_regular},
        {dir.file("link"), not_regular},
        {"/proc/self/fd/" + std::to_string(pipe_ends[0]), not_found},
        {"/proc/self/fd/" + std::to_string(deleted), not_found},
        {dir.file("gone.json"), not_found},
        {dir.file("dangling.json"), not_found},
    };
    // Just what was planted and not unlinked. Any addition, such as a gone.json made through the
    // dangling link, fails the comparison below.
    std::set<std::string> entries = {"fifo", "link", "dangling.json"};
    // The null device's numbers, under a name of the test's own; making one
    // needs the privilege to, which the tests may lack.
    if (::mknod(dir.file("device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        // The case and its expected entry are added together, and only if the node could be made,
        // so an unprivileged run still passes.
        cases.push_back({dir.file("device"), not_regular});
        entries.insert("device");
    }
    for (const Case &c : cases)
        EXPECT_EQ(replace_file(c.path, "{}\n"), c.fault) << c.path;
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    ::close(deleted);

    std::set<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, entries);
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo")));
    EXPECT_EQ(std::filesystem::read_symlink(dir.file("link")), "fifo");
    EXPECT_EQ(std::filesystem::read_symlink(dir.file("dangling.json")), "gone.json");
    if (entries.count("device") != 0) {
        EXPECT_TRUE(std::filesystem::is_character_file(dir.file("device")));
    }
}

// Both ways of making the new file (unnamed and linked at the end, or named
// from the start) replace the file the name resolves to, whole, with its
// mode, and leave nothing beside it; neither follows a link left at a name
// it could use.
TEST_F(SaveBack, EitherWayTheFileIsReplacedWholeWithItsMode)
{
    const std::string guessable = dir.file("display.json.new-" + std::to_string(::getpid()));
    // A relative target is resolved from the link's own folder, so this leads to the display.json
    // beside it.
    std::filesystem::create_symlink("display.json", dir.file("link.json"));
    std::filesystem::create_symlink(dir.file("victim"), guessable);
    const NewFileWay ways[] = {NewFileWay::unnamed_first, NewFileWay::named_only};
    for (const NewFileWay way : ways) {
        const std::string what = way == NewFileWay::unnamed_first ? "unnamed" : "named";
        dir.write("victim", "kept");
        dir.write("display.json", "old");
        ::chmod(dir.file("display.json").c_str(), 0604);
        const ino_t before = inode_of(dir.file("display.json"));
        // The path given is the link. The file behind it must get the new inode and text, while
        // the link stays a link.
        EXPECT_EQ(replace_file(dir.file("link.json"), "new\n", way), "") << what;
        EXPECT_EQ(dir.read("display.json"), "new\n") << what;
        EXPECT_NE(inode_of(dir.file("display.json")), before) << what;
        struct stat status {};
        ::stat(dir.file("display.json").c_str(), &status);
        // The wider mask also takes in the set-user-ID, set-group-ID and sticky bits, so none may
        // appear on the new file.
        EXPECT_EQ(status.st_mode & 07777, 0604u) << what;
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.json"))) << what;
        EXPECT_EQ(dir.read("victim"), "kept") << what;
        std::set<std::string> entries;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
            entries.insert(entry.path().filename().string());
        // The substr drops the folder and its slash, leaving the bare name of the planted link,
        // which must still be there.
        EXPECT_EQ(entries, (std::set<std::string>{"display.json", "link.json", "victim",
                                                  guessable.substr(dir.path().size() + 1)}))
            << what;
    }
}

TEST_F(SaveBack, AFileThatCannotBeWrittenWholeFailsTheEnd)
{
    // On Linux every write to /dev/full fails with ENOSPC, while opening it succeeds, so the fault
    // can only come up once the log is written.
    dir.write("display.json", R"({"clock": "virtual", "call_log": "/dev/full"})");
    load("display.json");
    // Gives the call log something to write.
    sci(0x10);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(virtual_display::finish(), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ddcedid-sim: cannot write /dev/full: No space left on device\n");
    // This description has no call log, so the earlier failure must not carry over into the next
    // run's result.
    dir.write("display.json", description.dump());
    load("display.json");
    EXPECT_EQ(virtual_display::finish(), 0) << "a run that changed nothing has nothing to lose";
}

} // namespace
