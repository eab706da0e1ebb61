// A rewrite that is not cut short: signals are held from the first byte
// written until the run ends, and a count of bytes is kept on a terminal.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "display_fixture.h"

namespace {

// The SigBlk mask of a running process, or 0 once it is gone.
unsigned long long blocked_signals(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    }
    return 0;
}

std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

class WriteGuard : public DisplayRun {
protected:
    // Starts ddcedid-sim with stdout to a pipe and stderr to `err_fd`.
    pid_t start(const std::vector<std::string> &args, int *out_fd, int err_fd)
    {
        int out_pipe[2];
        if (pipe(out_pipe) != 0)
            return -1;
        const pid_t pid = spawn(args, out_pipe[1], err_fd, out_pipe[0]);
        close(out_pipe[1]);
        *out_fd = out_pipe[0];
        return pid;
    }
};

// The header patch and the update, each interrupted once its write has begun
// (on the real clock the read takes 2.6 s, the patch about 1 s and the
// update about 21 s).
TEST_F(WriteGuard, AnInterruptDuringTheWriteTakesEffectAfterTheRun)
{
    display["clock"] = "real";
    Bytes broken = sample_edid();
    broken[3] = 0x00;
    const std::string file = write_file("new.txt", hex_text(sample_edid(1)));
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string out_after_dump;
        Bytes saved;
    } cases[] = {
        {"the header patch", {"-p"}, "", sample_edid()},
        {"an update", {"-f", file}, file_dump(sample_edid(1)) + "Update successful\n", sample_edid(1)},
    };
    for (const auto &c : cases) {
        output(0)["eeprom"] = hex_text(broken);
        const int null_fd = open("/dev/null", O_WRONLY);
        int out_fd = -1;
        const pid_t pid = start(c.args, &out_fd, null_fd);
        ASSERT_GT(pid, 0);
        const unsigned long long sigint = 1ull << (SIGINT - 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((blocked_signals(pid) & sigint) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_NE(blocked_signals(pid) & sigint, 0u) << c.what << ": interrupts held once writing began";
        // Every other signal that would end the process is held too.
        for (int held : {SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2})
            EXPECT_NE(blocked_signals(pid) & (1ull << (held - 1)), 0u) << c.what << ": signal " << held;
        for (int sent : {SIGUSR1, SIGALRM, SIGPIPE, SIGINT})
            kill(pid, sent);
        const std::string out = read_all(out_fd);
        int status = 0;
        waitpid(pid, &status, 0);
        close(out_fd);
        close(null_fd);
        EXPECT_EQ(out, usage_text() + device_dump(broken) + c.out_after_dump)
            << c.what << ": the run's output is whole";
        ASSERT_TRUE(WIFSIGNALED(status)) << c.what << ": the held interrupt ends the program afterwards";
        EXPECT_EQ(WTERMSIG(status), SIGINT) << c.what;
        EXPECT_EQ(eeprom(0), c.saved) << c.what << ": the whole write went in and was saved";
        display = saved_display();
    }
}

TEST_F(WriteGuard, AnInterruptBeforeAnyWriteEndsTheRunAtOnce)
{
    display["clock"] = "real";
    int out_fd = -1;
    const int null_fd = open("/dev/null", O_WRONLY);
    const pid_t pid = start({"-q", "-p"}, &out_fd, null_fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // inside the read
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out_fd);
    close(null_fd);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
}

TEST_F(WriteGuard, ACountOfBytesIsShownOnATerminalAndClearedBeforeTheNextOutput)
{
    const std::string file = write_file("new.txt", hex_text(sample_edid(1)));
    // A failure inside the write prints while the count is showing; the
    // stop of byte 10's transaction is call 5928 + 119 * 10 + 115.
    const struct {
        int fail_call;
        std::string out;
        int status;
        const char *last_count;
    } cases[] = {
        {0, "Update successful\n", 0, "128 of 128 bytes written"},
        {5928 + 1190 + 115,
         "failure attempting to set SDA lo on stop bit\n\nEDID write failed\n10 of 128 bytes were "
         "written: the display now holds part of the file\n",
         1, "10 of 128 bytes written"},
    };
    for (const auto &c : cases) {
        output(0)["eeprom"] = hex_text(sample_edid());
        display["fail_call"] = c.fail_call;
        int master = -1;
        int slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        int out_fd = -1;
        const pid_t pid = start({"-q", "-f", file}, &out_fd, slave);
        close(slave);
        const std::string out = read_all(out_fd);
        int status = 0;
        waitpid(pid, &status, 0);
        close(out_fd);
        // Once the program has ended, reading the terminal's master side gives
        // what was written and then fails with EIO.
        const std::string err = read_all(master);
        close(master);
        EXPECT_EQ(out, c.out) << "standard output is exactly the program's own";
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_NE(err.find("1 of 128 bytes written"), std::string::npos) << err;
        const std::string tail = std::string(c.last_count) + "\r\033[K";
        ASSERT_GE(err.size(), tail.size());
        EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << "the count is gone at the end";
        display = saved_display();
    }
}

TEST_F(WriteGuard, NoCountWhenStandardErrorIsNotATerminal)
{
    const std::string file = write_file("new.txt", hex_text(sample_edid(1)));
    const ProgramResult r = run({"-q", "-f", file});
    EXPECT_EQ(r.out, "Update successful\n");
    EXPECT_EQ(r.err, "");
}

} // namespace
