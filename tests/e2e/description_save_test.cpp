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
        // A run that stops reading a FIFO early must not end the test.
        std::signal(SIGPIPE, SIG_IGN);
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

// A FIFO, a link to one, or /dev/stdin on a pipe: the description is read
// as any other, but there is no file to save into, and renaming a new file
// over the name would replace the node. /dev/stdin is read as an ordinary
// user, so that a fault could never replace the link in /dev. What the run
// prints on standard output is what it prints on a regular description.
TEST_F(DescriptionSave, ADescriptionThatIsNoRegularFileIsReadButNeverSavedOver)
{
    ASSERT_EQ(::mkfifo((dir + "/display.fifo").c_str(), 0644), 0);
    fs::create_symlink("display.fifo", dir + "/link.json");
    struct Way {
        std::string description;   // DDCEDID_DISPLAY
        std::string shell_line;    // how the run is started
        bool fifo;                 // fed through display.fifo, or through a pipe
    };
    std::vector<Way> ways = {{dir + "/display.fifo", R"(exec "$@")", true},
                             {dir + "/link.json", R"(exec "$@")", true}};
    if (as_ordinary_user())
        ways.push_back({"/dev/stdin", R"(printf '%s' "$TEXT" | exec "$@")", false});
    else
        std::fprintf(stderr, "/dev/stdin not tried: cannot run as an ordinary user\n");
    struct Run {
        std::vector<std::string> args;
        bool changes;
    };
    const Run runs[] = {{{"-q", "-f", file}, true},
                        {{"-f", file}, true},
                        {{"-q"}, false},
                        {{"-q", "-c", file}, false}};
    const std::string text = display.dump(2);
    for (const Run &run : runs) {
        std::ofstream(dir + "/display.json") << text;
        const ProgramResult regular = run_on_file(run.args);
        for (const Way &way : ways) {
            const std::string what = way.description + " " + run.args[0] +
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
                                     ": cannot save the EEPROM contents: not a regular file\n")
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
                << what << ": no lock file, no new file beside the FIFO";
        }
    }
}
