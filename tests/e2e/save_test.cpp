// -s: the block read from the device kept in a new file before any mode
// runs, as the text the dump prints or, for a name ending in .bin, as bytes.
// It never replaces anything, and a run that fails leaves no half file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "display_fixture.h"

namespace fs = std::filesystem;

namespace {

const char *const no_file = "no input file specified - no update check performed\n";

class Save : public DisplayRun {
protected:
    const Bytes device = sample_edid();

    std::string head() { return usage_text() + device_dump(device); }


    // The names in the run's folder, but the virtual display's own files.
    std::set<std::string> names()
    {
        std::set<std::string> found;
        for (const fs::directory_entry &entry : fs::directory_iterator(dir))
            found.insert(entry.path().filename().string());
        for (const char *own : {"display.json", "display.json.lock", "calls.txt"})
            found.erase(own);
        return found;
    }

    static std::string refusal(const std::string &name)
    {
        return "Error saving to filename " + name + " - it exists already, and -s never replaces a file\n";
    }
};

TEST_F(Save, TheTextIsTheDumpLine)
{
    ProgramResult r = run({"-s", "backup.txt"});
    EXPECT_EQ(r.out, head() + no_file) << "-s adds nothing to the output";
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file("backup.txt"), hex_text(device) + "\n");
    EXPECT_EQ(call_count(call_log()), 5930 + block_read_calls)
        << "the calls of a plain read, then the block read a second time";

    r = run({"-q", "-c", "backup.txt"});
    EXPECT_EQ(r.out, "Device and file match - no error\n") << "the backup is an EDID text file";
}

TEST_F(Save, ANameEndingInBinGetsTheBytes)
{
    for (const char *name : {"backup.bin", "BACKUP.BIN"}) {
        const ProgramResult r = run({"-q", "-s", name});
        EXPECT_EQ(r.out, no_file);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(name), binary_text(device)) << name;
    }
    EXPECT_EQ(run({"-q", "-c", "backup.bin"}).out, "Device and file match - no error\n");

    // A block whose header is lost does not begin with 00h: its .bin backup
    // is kept, and compared, as bytes all the same. On a 128-byte part the
    // backup is that block alone, whatever its byte 126 says.
    Bytes broken = device;
    broken[0] = 0x12;
    broken[1] = 0x0A;
    broken[126] = 0x72;
    output(0)["eeprom"] = hex_text(broken);
    ProgramResult r = run({"-q", "-s", "broken.bin"});
    EXPECT_EQ(r.out, "note: the display's base block is damaged, so its byte 126 (72h) is not believed: "
                     "the backup holds the EEPROM's first 128 bytes\n" +
                         std::string(no_file));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file("broken.bin"), binary_text(broken));
    r = run({"-q", "-c", "broken.bin"});
    EXPECT_EQ(r.out, "Device and file match - no error\nnote: only the base block was compared; "
                     "the file announces 114 extension blocks (-e takes them)\nnote: the display's base "
                     "block is damaged, so its byte 126 (72h) is not believed: the file's byte 126 "
                     "decides what -e takes\n");
}

// The backup is made before the mode runs: it holds the block as it was.
TEST_F(Save, TheBackupHoldsTheBlockBeforeTheUpdate)
{
    const Bytes other = sample_edid(1);
    const std::string name = write_file("other.txt", hex_text(other));
    const ProgramResult r = run({"-q", "-s", "old.txt", "-f", name});
    EXPECT_EQ(r.out, "Update successful\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(eeprom(0), other);
    EXPECT_EQ(read_file("old.txt"), hex_text(device) + "\n");
    EXPECT_EQ(names(), (std::set<std::string>{"other.txt", "old.txt"})) << "no temporary file is left";
}

// Anything at the name, even a link that leads nowhere, refuses the run
// before a single serial control call; the thing at the name is untouched.
TEST_F(Save, AnExistingNameIsRefusedBeforeTheDisplayIsTouched)
{
    write_file("file.txt", "keep me");
    fs::create_directory(dir + "/folder");
    fs::create_symlink("nowhere.txt", dir + "/dangling.txt");
    fs::create_symlink("file.txt", dir + "/link.txt");
    const std::string other = write_file("other.txt", hex_text(sample_edid(1)));
    for (const char *name : {"file.txt", "folder", "dangling.txt", "link.txt", "other.txt"}) {
        std::remove((dir + "/calls.txt").c_str());
        ProgramResult r = run({"-s", name, "-f", other});
        EXPECT_EQ(r.out, usage_text() + refusal(name)) << name;
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(call_count(call_log()), 0) << name;
        EXPECT_EQ(eeprom(0), device) << name;
        r = run({"-q", "-s", name});
        EXPECT_EQ(r.out, refusal(name)) << name;
    }
    EXPECT_EQ(read_file("file.txt"), "keep me");
    EXPECT_TRUE(fs::is_symlink(dir + "/dangling.txt"));
    EXPECT_FALSE(fs::exists(dir + "/nowhere.txt")) << "nothing was made through the link";
    EXPECT_TRUE(fs::is_empty(dir + "/folder"));
}

TEST_F(Save, AFailedReadSavesNothing)
{
    output(0)["absent"] = true;
    const ProgramResult r = run({"-q", "-s", "backup.txt"});
    EXPECT_EQ(r.out, read_failed_message);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(names().empty());
}

// A save that fails ends the run with one line on standard error: no mode
// runs after it and nothing is left behind.
TEST_F(Save, AFailedSaveFailsTheRun)
{
    const Bytes other = sample_edid(1);
    const std::string name = write_file("other.txt", hex_text(other));
    fs::create_directory(dir + "/locked");
    chmod((dir + "/locked").c_str(), 0555);
    std::vector<std::string> unwritable = {"missing/backup.txt", "other.txt/backup.txt",
                                           "/proc/ddcedid-backup.txt"};
    // The superuser writes into a folder that forbids it.
    if (access((dir + "/locked").c_str(), W_OK) != 0)
        unwritable.push_back("locked/backup.txt");
    for (const std::string &target : unwritable) {
        const ProgramResult r = run({"-s", target, "-f", name});
        EXPECT_EQ(r.out, head()) << target << ": the dump, then nothing";
        EXPECT_EQ(r.err.rfind(target + " could not be saved: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.status, 1) << target;
        EXPECT_EQ(eeprom(0), device) << target << ": the update did not run";
        EXPECT_EQ(total_wait_ms(call_log()), default_read_wait_ms - 2u + block_read_wait_ms)
            << target << ": the block read twice, no write, no close";
    }
    EXPECT_EQ(names(), (std::set<std::string>{"other.txt", "locked"}));
    EXPECT_TRUE(fs::is_empty(dir + "/locked"));
    chmod((dir + "/locked").c_str(), 0755);
}

// -s takes a file name: one that is missing, empty or looks like an option
// is refused before anything else happens.
TEST_F(Save, TheNameMustBeGiven)
{
    const std::vector<std::string> refused[] = {{"-s"}, {"-s", ""}, {"-s", "-f", "x.txt"}, {"-s", "-q"}};
    for (const std::vector<std::string> &args : refused) {
        std::remove((dir + "/calls.txt").c_str());
        const ProgramResult r = run(args);
        const bool quiet = args.back() == "-q";
        EXPECT_EQ(r.out, (quiet ? "" : usage_text()) + "option -s needs a value\n") << args.size();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(call_count(call_log()), 0);
    }
    EXPECT_TRUE(names().empty());
}

// The virtual display's call log and trace are made afresh by every run, so
// neither may be the backup: such a description is refused before the run.
TEST_F(Save, TheCallLogIsNeverTheBackup)
{
    for (const char *field : {"call_log", "trace"}) {
        display.erase("call_log");
        display[field] = "backup.txt";
        const ProgramResult r = run({"-q", "-s", "backup.txt"});
        EXPECT_EQ(r.out, "") << field;
        EXPECT_NE(r.err.find(std::string(field) + ": names backup.txt, a file of the command line"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.status, 1) << field;
        EXPECT_TRUE(names().empty()) << field;
    }
}

} // namespace

namespace {

// -s naming the file that -f or -c reads: the backup would be made first and
// the mode would then find that it "matches". Refused before any call, also
// when the two names reach one file only through a folder or a link.
TEST_F(Save, TheBackupMayNotBeTheFileTheModeReads)
{
    fs::create_directory(dir + "/sub");
    ASSERT_EQ(symlink("later.txt", (dir + "/pointer.txt").c_str()), 0); // dangling
    const std::string file = write_file("new.txt", hex_text(sample_edid(3)));
    const std::vector<std::string> refused[] = {
        {"-s", "X.TXT", "-f", "X.TXT"},
        {"-s", "./X.TXT", "-c", "X.TXT"},
        {"-s", "sub/../X.TXT", "-f", dir + "/X.TXT"},
        {"-f", "pointer.txt", "-s", "later.txt"},
    };
    for (const std::vector<std::string> &args : refused) {
        std::remove((dir + "/calls.txt").c_str());
        const ProgramResult r = run(args);
        const std::string backup = args[0] == "-s" ? args[1] : args[3];
        const std::string mode = args[0] == "-s" ? args[2] : args[0];
        EXPECT_EQ(r.out, usage_text() + "Error saving to filename " + backup + " - it is the file that " +
                             mode + " reads\n")
            << backup;
        EXPECT_EQ(r.status, 1) << backup;
        EXPECT_EQ(call_count(call_log()), 0) << backup;
        EXPECT_EQ(names(), (std::set<std::string>{"sub", "pointer.txt", "new.txt"})) << backup;
    }
    // Another name beside the file is a backup like any other.
    const ProgramResult r = run({"-q", "-s", "sub/old.txt", "-f", "new.txt"});
    EXPECT_EQ(r.out, "Update successful\n");
    EXPECT_EQ(read_file("sub/old.txt"), hex_text(device) + "\n");
}

} // namespace
