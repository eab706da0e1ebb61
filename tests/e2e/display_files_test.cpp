// The virtual display's own files on the real ddcedid-sim: one run at a
// time, a call log or trace that would overwrite a file of the run, bounds on
// what is read, one-line refusals, and a save that fails.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "display_fixture.h"

namespace fs = std::filesystem;

namespace {

class DisplayFiles : public DisplayRun {
protected:
    const Bytes device = sample_edid();
    const Bytes wanted = sample_edid(1);

    std::string path() const { return dir + "/display.json"; }
    std::string head() const { return "ddcedid-sim: display file " + path() + ": "; }

    std::string read(const std::string &name) const
    {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs on a description file as it stands (written by the test).
    ProgramResult run_on(const std::string &description, const std::vector<std::string> &args) const
    {
        return run_program({DDCEDID_SIM_PATH, args, {{"DDCEDID_DISPLAY", description}}, dir});
    }

    // A refusal: one line on standard error, nothing on standard output,
    // status 1.
    static void expect_refused(const ProgramResult &r, const std::string &line, const std::string &what)
    {
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_EQ(r.signal, 0) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(r.err, line + "\n") << what;
    }
};

} // namespace

TEST_F(DisplayFiles, ASecondRunWhileTheDisplayIsInUseIsRefusedAndTouchesNothing)
{
    const std::string file = write_file("new.txt", hex_text(wanted));
    std::ofstream(path()) << display.dump(2);
    const std::string before = display_text();
    // What a first run holds from its start to the end of its save.
    const int first = ::open((path() + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::flock(first, LOCK_EX | LOCK_NB), 0);
    const ProgramResult r = run_on(path(), {"-f", file});
    expect_refused(r, head() + "in use by another run (lock file " + path() + ".lock)", "-f");
    EXPECT_EQ(display_text(), before);
    EXPECT_FALSE(fs::exists(dir + "/calls.txt")) << "not even the call log is started";
    ::close(first);

    const ProgramResult next = run({"-q", "-f", file});
    EXPECT_EQ(next.out, "Update successful\n");
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(eeprom(0), wanted);
}

// Two names of one description would take two locks, and a save renames a
// new file over one name only: a description with hard links is refused
// under each name, before any bus call, and both names keep the file.
TEST_F(DisplayFiles, ADescriptionWithHardLinksIsRefusedUnderEveryName)
{
    const std::string file = write_file("new.txt", hex_text(wanted));
    output(0)["eeprom"] = hex_text(device);
    std::ofstream(path()) << display.dump(2);
    fs::create_hard_link(path(), dir + "/other.json");
    const std::string before = display_text();
    for (const std::string &name : {path(), dir + "/other.json"}) {
        for (const std::vector<std::string> &args : {std::vector<std::string>{"-f", file}, {"-c", file}, {}}) {
            const ProgramResult r = run_on(name, args);
            expect_refused(
                r,
                "ddcedid-sim: display file " + name +
                    ": the file has 2 hard links: a save replaces it under one name only, parting them",
                name);
        }
    }
    EXPECT_EQ(display_text(), before);
    EXPECT_EQ(read("other.json"), before);
    EXPECT_EQ(fs::hard_link_count(path()), 2u);
    EXPECT_FALSE(fs::exists(dir + "/calls.txt")) << "not even the call log is started";
    EXPECT_FALSE(fs::exists(path() + ".lock"));
    EXPECT_FALSE(fs::exists(dir + "/other.json.lock"));

    fs::remove(dir + "/other.json");
    const ProgramResult one_name = run_on(path(), {"-q", "-f", file});
    EXPECT_EQ(one_name.out, "Update successful\n");
    EXPECT_EQ(one_name.status, 0);
    display = saved_display();
    EXPECT_EQ(eeprom(0), wanted);
}

TEST_F(DisplayFiles, ACallLogOrTraceNamingAFileOfTheRunIsABadDescription)
{
    const std::string edid = write_file("new.txt", hex_text(wanted));
    fs::create_symlink("display.json", dir + "/link.json");
    fs::create_hard_link(dir + "/new.txt", dir + "/hard.txt");
    fs::create_directory(dir + "/sub");
    struct Case {
        const char *field;
        std::string name;
        std::vector<std::string> args;
        std::string names; // what the line says the name is
    };
    const std::string itself = "the display file itself";
    const Case cases[] = {
        {"trace", "display.json", {}, itself},
        {"call_log", "display.json", {"-q"}, itself},
        {"trace", "sub/../display.json", {"-p"}, itself},
        {"call_log", "link.json", {}, itself},
        {"call_log", dir + "/display.json", {}, itself},
        {"call_log", "new.txt", {"-f", edid}, edid + ", a file of the command line"},
        {"trace", "hard.txt", {"-c", edid}, edid + ", a file of the command line"},
        {"trace", "sub/../new.txt", {"-q", "-f", "./new.txt"}, "./new.txt, a file of the command line"},
        {"call_log", "missing.txt", {"-c", "missing.txt"}, "missing.txt, a file of the command line"},
    };
    for (const Case &c : cases) {
        nlohmann::json described = display;
        described.erase("call_log");
        described[c.field] = c.name;
        std::ofstream(path()) << described.dump(2);
        const std::string before = display_text();
        const ProgramResult r = run_on(path(), c.args);
        expect_refused(r, head() + c.field + ": names " + c.names, c.name);
        EXPECT_EQ(display_text(), before) << c.name;
        EXPECT_EQ(read("new.txt"), hex_text(wanted)) << c.name;
        EXPECT_FALSE(fs::exists(dir + "/missing.txt")) << c.name;
    }
    // A refused command line is refused before the description is read, so
    // its trace is never made, whatever file it names.
    nlohmann::json described = display;
    described["trace"] = "new.txt";
    std::ofstream(path()) << described.dump(2);
    const ProgramResult r = run_on(path(), {"-q", "-m", "-f", edid});
    EXPECT_EQ(r.out, "unexpected word " + edid + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read("new.txt"), hex_text(wanted));
}

TEST_F(DisplayFiles, ADeepOrHugeDescriptionIsABadDescription)
{
    struct Case {
        const char *what;
        std::string text;
        std::string fault;
    };
    const std::string deep = "nested deeper than 64 levels";
    const Case cases[] = {
        {"100000 lists", std::string(100000, '['), deep},
        {"200000 lists in a comment", R"({"comment": )" + std::string(200000, '['), deep},
        {"65 levels", R"({"comment": )" + std::string(64, '[') + std::string(64, ']') + "}", deep},
        {"over 4 MiB", R"({"comment": ")" + std::string(std::size_t{4} << 20, ' ') + R"("})",
         "larger than 4 MiB"},
    };
    for (const Case &c : cases) {
        std::ofstream(path()) << c.text;
        expect_refused(run_on(path(), {"-f", write_file("new.txt", hex_text(wanted))}), head() + c.fault,
                       c.what);
    }
    expect_refused(run_on("/dev/zero", {}), "ddcedid-sim: display file /dev/zero: larger than 4 MiB",
                   "/dev/zero");
}

// Of two values under one name the parser would keep the last without a
// word: here the second EEPROM, which the update would then overwrite, and
// the save would drop the first from the file.
TEST_F(DisplayFiles, ANameGivenTwiceIsABadDescriptionBeforeAnyBusCall)
{
    const std::string eeprom_text = hex_text(device);
    struct Case {
        std::string text;
        std::string fault;
    };
    const Case cases[] = {
        {R"({"clock": "virtual", "call_log": "calls.txt", "outputs": [{"port": 0, "eeprom": ")" +
             eeprom_text + R"(", "eeprom": ")" + eeprom_text + R"("}]})",
         "outputs[0].eeprom: given twice"},
        {R"({"call_log": "calls.txt", "clock": "real", "clock": "virtual"})", "clock: given twice"},
        {R"({"call_log": "calls.txt", "comment": {"by": "bench", "by": "lab"}})", "comment.by: given twice"},
    };
    for (const Case &c : cases) {
        std::ofstream(path()) << c.text;
        expect_refused(run_on(path(), {"-f", write_file("new.txt", hex_text(wanted))}), head() + c.fault,
                       c.fault);
        EXPECT_EQ(display_text(), c.text) << c.fault;
        EXPECT_FALSE(fs::exists(dir + "/calls.txt")) << c.fault << ": no bus call, no call log";
    }
}

TEST_F(DisplayFiles, ADescriptionAtTheDepthLimitIsUsedAndSaved)
{
    display["comment"] = nlohmann::json::parse(std::string(63, '[') + std::string(63, ']'));
    const ProgramResult r = run({"-q", "-f", write_file("new.txt", hex_text(wanted))});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Update successful\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(eeprom(0), wanted);
    EXPECT_EQ(display["comment"].dump(), std::string(63, '[') + std::string(63, ']'));
}

TEST_F(DisplayFiles, ARefusalIsOneLineWhateverItShows)
{
    struct Case {
        std::string description; // the text of display.json
        std::string fault;
    };
    const Case cases[] = {
        {R"({"clock": "a\nb"})", R"(clock: unknown clock "a\nb" (real or virtual))"},
        {R"({"clock": "virtual", "\u001b[2J": 1})", R"(\x1b[2J: unknown field)"},
        {R"({"call_log": "/nonexistent/\r\nfake line"})",
         R"(call_log: cannot write /nonexistent/\r\nfake line: No such file or directory)"},
    };
    for (const Case &c : cases) {
        std::ofstream(path()) << c.description;
        expect_refused(run_on(path(), {}), head() + c.fault, c.description);
    }
    fs::create_directory(dir + "/a\nb");
    std::ofstream(dir + "/a\nb/display.json") << R"({"clock": "sundial"})";
    expect_refused(run_on(dir + "/a\nb/display.json", {}),
                   "ddcedid-sim: display file " + dir +
                       R"(/a\nb/display.json: clock: unknown clock "sundial" (real or virtual))",
                   "a line feed in the description's own name");
}

// A file-size limit that the new description exceeds stands in for a full
// disk: the EEPROM changed, the change cannot be kept, and the run says so.
TEST_F(DisplayFiles, ASaveThatFailsFailsTheRun)
{
    display.erase("call_log");
    display["comment"] = std::string(16384, 'x');
    std::ofstream(path()) << display.dump(2);
    const std::string before = display_text();
    const std::string file = write_file("new.txt", hex_text(wanted));
    const std::string limited = "ulimit -f 16; trap '' XFSZ; exec \"$0\" \"$@\"";
    const ProgramResult r = run_program(
        {"/bin/sh", {"-c", limited, DDCEDID_SIM_PATH, "-q", "-f", file}, {{"DDCEDID_DISPLAY", path()}}, dir});
    EXPECT_EQ(r.out, "Update successful\n");
    EXPECT_EQ(r.err, head() + "cannot save the EEPROM contents: cannot write the new file: File too large\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(display_text(), before);
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(dir))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"display.json", "display.json.lock", "new.txt"}));
}

TEST_F(DisplayFiles, ACallLogThatCannotBeWrittenFailsTheRun)
{
    display["call_log"] = "/dev/full";
    const ProgramResult r = run({"-q"});
    EXPECT_EQ(r.out, "no input file specified - no update check performed\n");
    EXPECT_EQ(r.err, "ddcedid-sim: cannot write /dev/full: No space left on device\n");
    EXPECT_EQ(r.status, 1);
}
