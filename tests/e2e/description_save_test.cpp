// Where ddcedid-sim keeps what a run did to an EEPROM: back in the display
// description, and only where that file may be replaced. A run whose change
// cannot be kept says so in one line and ends with status 1; a run that
// changed nothing is not touched by any of this.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "display_fixture.h"

namespace fs = std::filesystem;

namespace {

class DescriptionSave : public DisplayRun {
protected:
    void SetUp() override
    {
        DisplayRun::SetUp();
        // The descriptions here may sit where a call log beside them could
        // not be written (/dev/stdin is in /dev).
        display.erase("call_log");
        file = write_file("new.txt", hex_text(sample_edid(1)));
    }

    // A run on display.json as it stands.
    ProgramResult run_on_file(const std::vector<std::string> &args) const
    {
        return run_program({DDCEDID_SIM_PATH, args, {{"DDCEDID_DISPLAY", dir + "/display.json"}}, dir});
    }

    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto &entry : fs::directory_iterator(dir))
            found.insert(entry.path().filename().string());
        return found;
    }

    // Runs ddcedid-sim through the shell line, which starts it as "$@",
    // with $TEXT set to text; as an ordinary user, if asked (see
    // as_ordinary_user).
    ProgramResult run_with(const std::string &description, const std::string &shell_line,
                           const std::vector<std::string> &args, const std::string &text,
                           bool ordinary_user = false) const
    {
        std::vector<std::string> all = {"-c", shell_line, "sh", DDCEDID_SIM_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::string shell = "/bin/sh";
        if (ordinary_user && ::geteuid() == 0) {
            all.insert(all.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "--", shell});
            shell = setpriv;
        }
        return run_program({shell, all, {{"DDCEDID_DISPLAY", description}, {"TEXT", text}}, dir});
    }

    // The superuser writes where an ordinary user may not (into /dev, over
    // a read-only file), so the runs that show what such a user meets are
    // made as nobody through setpriv when the tests run as root; the run's
    // folder is then handed to nobody. False when that cannot be done.
    bool as_ordinary_user() const
    {
        if (::geteuid() != 0)
            return true;
        return ::access(setpriv, X_OK) == 0 && ::chown(dir.c_str(), 65534, 65534) == 0;
    }

    static constexpr const char *setpriv = "/usr/bin/setpriv";
    std::string file;
};

// A FIFO that hands out one description to the first reader, written from
// a thread of the test while the run reads it.
class FifoFeed {
public:
    FifoFeed(const std::string &path, std::string text) : path_(path)
    {
        writer_ = std::thread([this, text] {
            // A run that stops reading early must not end the test: the
            // signal stays blocked in this thread alone (and is dropped
            // with it), so that no run inherits an ignored SIGPIPE.
            sigset_t pipe_signal;
            sigemptyset(&pipe_signal);
            sigaddset(&pipe_signal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            std::size_t done = 0;
            ssize_t wrote = 0;
            while (done < text.size() && (wrote = ::write(fd, text.data() + done, text.size() - done)) > 0)
                done += static_cast<std::size_t>(wrote);
            ::close(fd);
        });
    }

    // Lets the writer go when no run opened the FIFO.
    ~FifoFeed()
    {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer_.join();
        if (fd >= 0)
            ::close(fd);
    }

private:
    std::string path_;
    std::thread writer_;
};

} // namespace

// A FIFO, a link to one, /dev/stdin on a pipe or on a file deleted since it
// was opened: the description is read as any other, but there is no file to
// save into, and a new file renamed over the name would replace the node, or
// be made where the name is. /dev/stdin is read as an ordinary user, so that
// a fault could never write into /dev. What the run prints on standard
// output is what it prints on a regular description.
TEST_F(DescriptionSave, ADescriptionWithNoFileToSaveIntoIsReadButNeverSavedOver)
{
    ASSERT_EQ(::mkfifo((dir + "/display.fifo").c_str(), 0644), 0);
    fs::create_symlink("display.fifo", dir + "/link.json");
    struct Way {
        std::string description; // DDCEDID_DISPLAY
        std::string shell_line;  // how the run is started
        bool fifo;               // fed through display.fifo, or by the shell line
        std::string fault;       // why a change cannot be saved
    };
    const std::string not_regular = "not a regular file";
    std::vector<Way> ways = {{dir + "/display.fifo", R"(exec "$@")", true, not_regular},
                             {dir + "/link.json", R"(exec "$@")", true, not_regular}};
    if (as_ordinary_user()) {
        ways.push_back({"/dev/stdin", R"(printf '%s' "$TEXT" | exec "$@")", false, not_regular});
        ways.push_back({"/dev/stdin",
                        R"(printf '%s' "$TEXT" > gone.json; exec < gone.json; rm gone.json; exec "$@")",
                        false, "cannot find the file: No such file or directory"});
    } else {
        std::fprintf(stderr, "/dev/stdin not tried: cannot run as an ordinary user\n");
    }
    struct Run {
        std::vector<std::string> args;
        bool changes;
    };
    const Run runs[] = {
        {{"-q", "-f", file}, true}, {{"-f", file}, true}, {{"-q"}, false}, {{"-q", "-c", file}, false}};
    const std::string text = display.dump(2);
    for (const Run &run : runs) {
        std::ofstream(dir + "/display.json") << text;
        const ProgramResult regular = run_on_file(run.args);
        for (const Way &way : ways) {
            const std::string what = way.shell_line + " " + run.args[0] +
                                     (run.args.size() > 1 ? " " + run.args[1] : "");
            ProgramResult r;
            if (way.fifo) {
                FifoFeed feed(dir + "/display.fifo", text);
                r = run_with(way.description, way.shell_line, run.args, {});
            } else {
                r = run_with(way.description, way.shell_line, run.args, text, true);
            }
            EXPECT_EQ(r.out, regular.out) << what;
            EXPECT_EQ(r.signal, 0) << what;
            if (run.changes) {
                EXPECT_EQ(r.err, "ddcedid-sim: display file " + way.description +
                                     ": cannot save the EEPROM contents: " + way.fault + "\n")
                    << what;
                EXPECT_EQ(r.status, 1) << what;
            } else {
                EXPECT_EQ(r.err, "") << what;
                EXPECT_EQ(r.status, regular.status) << what;
            }
            EXPECT_TRUE(fs::is_fifo(dir + "/display.fifo")) << what;
            EXPECT_EQ(fs::read_symlink(dir + "/link.json"), "display.fifo") << what;
            EXPECT_TRUE(fs::is_symlink("/dev/stdin")) << what;
            EXPECT_EQ(names(), (std::set<std::string>{"display.fifo", "link.json", "display.json",
                                                      "display.json.lock", "new.txt"}))
                << what << ": no lock file, no new file beside the FIFO or the deleted file";
        }
    }
}

// A description this user may not write is not rewritten, though renaming a
// new file over it would succeed in a folder the user may write; one in a
// folder the user may not write cannot gain the new file beside it. Either
// way a change is lost, and the run says so. The runs are made as an
// ordinary user: the superuser may write anything.
TEST_F(DescriptionSave, ADescriptionThisUserMayNotWriteIsNotRewritten)
{
    if (!as_ordinary_user())
        GTEST_SKIP() << "cannot run as an ordinary user";
    const bool root = ::geteuid() == 0;
    const std::string text = display.dump(2);
    fs::create_directory(dir + "/shut");
    fs::create_symlink("read-only.json", dir + "/link.json");
    struct Case {
        std::string description;
        std::string fault;
        std::set<std::string> names; // in the description's folder afterwards
    };
    const std::string read_only = "the file is not writable: Permission denied";
    const std::set<std::string> beside = {"read-only.json", "read-only.json.lock", "link.json", "new.txt",
                                          "shut"};
    const Case cases[] = {
        {"read-only.json", read_only, beside},
        {"link.json", read_only, beside},
        {"shut/display.json", "cannot create the new file: Permission denied", {"display.json"}},
    };
    for (const Case &c : cases) {
        for (const std::string &name : {dir + "/read-only.json", dir + "/shut/display.json"}) {
            ::chmod(dir.c_str(), 0755);
            ::chmod((dir + "/shut").c_str(), 0755);
            std::ofstream(name) << text;
            ::chmod(name.c_str(), name == dir + "/read-only.json" ? 0444 : 0644);
            ::chmod((dir + "/shut").c_str(), 0555);
            if (root) {
                ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
                ASSERT_EQ(::chown((dir + "/shut").c_str(), 65534, 65534), 0);
            }
        }
        const std::string path = dir + "/" + c.description;
        const std::string folder = fs::path(dir + "/" + c.description).parent_path().string();
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);

        const ProgramResult changed = run_with(path, R"(exec "$@")", {"-q", "-f", file}, "", true);
        EXPECT_EQ(changed.out, "Update successful\n") << c.description;
        EXPECT_EQ(changed.err,
                  "ddcedid-sim: display file " + path + ": cannot save the EEPROM contents: " + c.fault + "\n")
            << c.description;
        EXPECT_EQ(changed.status, 1) << c.description;

        const ProgramResult unchanged = run_with(path, R"(exec "$@")", {"-q"}, "", true);
        EXPECT_EQ(unchanged.out, "no input file specified - no update check performed\n") << c.description;
        EXPECT_EQ(unchanged.err, "") << c.description;
        EXPECT_EQ(unchanged.status, 0) << c.description;

        std::ifstream in(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << c.description;
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.description << ": the same file";
        EXPECT_EQ(after.st_mode, before.st_mode) << c.description;
        std::set<std::string> left;
        for (const auto &entry : fs::directory_iterator(folder))
            left.insert(entry.path().filename().string());
        EXPECT_EQ(left, c.names) << c.description;
    }
    ::chmod((dir + "/shut").c_str(), 0755);
}

// A run killed while it saves (by strace, with SIGKILL, at the flush of the
// new file: the signals the program holds back during writes cannot stop
// this one) leaves the description as it was and nothing half-written
// beside it: the new file has no name until it is whole.
TEST_F(DescriptionSave, ARunKilledWhileSavingLeavesNoNewFileBehind)
{
    const int probe = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0)
        GTEST_SKIP() << "the scratch folder's file system has no unnamed files";
    ::close(probe);
    const std::string strace = "/usr/bin/strace";
    if (run_program({strace, {"-o", "/dev/null", "/bin/true"}, {}, dir}).status != 0)
        GTEST_SKIP() << "no strace that can trace here";
    std::ofstream(dir + "/display.json") << display.dump(2);
    const std::string before = display_text();
    const ProgramResult r = run_program({strace,
                                         {"-o", "/dev/null", "-e", "trace=fsync", "-e",
                                          "inject=fsync:signal=KILL", DDCEDID_SIM_PATH, "-q", "-f", file},
                                         {{"DDCEDID_DISPLAY", dir + "/display.json"}},
                                         dir});
    EXPECT_NE(r.status, 0) << r.err;
    EXPECT_EQ(display_text(), before);
    EXPECT_EQ(names(), (std::set<std::string>{"display.json", "display.json.lock", "new.txt"}));
}
