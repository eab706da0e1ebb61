// The call log and trace may not be the description or a file of the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "observer_files.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

// Checks that two paths are recognised as one file whatever their spelling, and that a call log or
// trace path is refused when it names the description or a file given on the command line. The
// first test feeds same_file pairs of paths; the second passes a config to check_observer_files,
// which returns an empty string when there is no clash and otherwise a message naming the setting
// at fault.
TEST(SameFile, LinksAndOtherSpellingsOfOneFileAreTheSameFile)
{
    ScratchDir dir;
    dir.write("a.txt", "a");
    dir.write("b.txt", "b");
    fs::create_directory(dir.file("sub"));
    fs::create_symlink(dir.file("a.txt"), dir.file("soft.txt"));
    // A hard link is a second name with no target to resolve, so only the file's identity shows
    // that the two match.
    fs::create_hard_link(dir.file("a.txt"), dir.file("sub/hard.txt"));
    struct Case {
        std::string first;
        std::string second;
        bool same;
    };
    // new.txt is never created, so its rows must be settled by folder and name. In the last row
    // the names are equal but the folders differ.
    const Case cases[] = {
        {dir.file("a.txt"), dir.file("a.txt"), true},
        {dir.file("a.txt"), dir.file("sub/../a.txt"), true},
        {dir.file("a.txt"), dir.file("soft.txt"), true},
        {dir.file("a.txt"), dir.file("sub/hard.txt"), true},
        {dir.file("new.txt"), dir.file("sub/../new.txt"), true}, // neither exists yet
        {dir.file("new.txt"), dir.file("./new.txt"), true},
        {dir.file("a.txt"), dir.file("b.txt"), false},
        {dir.file("a.txt"), dir.file("new.txt"), false},
        {dir.file("sub/a.txt"), dir.file("a.txt"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(same_file(c.first, c.second), c.same) << c.first << " and " << c.second;
}

TEST(ObserverFiles, NeitherTheCallLogNorTheTraceMayNameAFileOfTheRun)
{
    ScratchDir dir;
    dir.write("display.json", "{}");
    dir.write("edid.txt", "00");
    DisplayConfig config;
    config.call_log_path = dir.file("calls.txt");
    config.trace_path = dir.file("bus.vcd");
    const std::string description = dir.file("display.json");
    EXPECT_EQ(check_observer_files(config, description, {"edid.txt", "-q"}), "");

    config.trace_path = description;
    EXPECT_EQ(check_observer_files(config, description, {}), "trace: names the display file itself");
    // Put back so that only the call log clashes from here on.
    config.trace_path = dir.file("bus.vcd");
    config.call_log_path = dir.file("edid.txt");
    EXPECT_EQ(check_observer_files(config, description, {"-x", dir.file("edid.txt")}),
              "call_log: names " + dir.file("edid.txt") + ", a file of the command line");
    // The first argument, with a line break in its name, is another file and must not match. The
    // message repeats the second as it was spelled, "./" included.
    EXPECT_EQ(check_observer_files(config, description, {dir.file("edid\n.txt"), dir.file("./edid.txt")}),
              "call_log: names " + dir.file("./edid.txt") + ", a file of the command line");
}
