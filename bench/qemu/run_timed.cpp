// Times a shell command in the benchmark guest, whose shell has no clock
// finer than 10 ms: runs it REPEATS times through /bin/sh -c, each time after
// an untimed preparing command when one is given, and prints
//
//   NAME: median M ms, fastest F ms (R runs)
//
// Any run that does not exit with status 0 ends the benchmark with status 1.
//
//   run-timed NAME REPEATS COMMAND [PREPARE]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

double now_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs the command with its output discarded (standard error too: a progress
// count on a terminal would mix with the figures); true on exit status 0.
bool run_shell(const char *command)
{
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(127);
        execl("/bin/sh", "sh", "-c", command, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: run-timed NAME REPEATS COMMAND [PREPARE]\n");
        return 2;
    }
    const int repeats = std::atoi(argv[2]);
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        if (argc == 5 && !run_shell(argv[4])) {
            std::printf("%s: preparing failed: %s\n", argv[1], argv[4]);
            return 1;
        }
        const double start = now_ms();
        const bool ok = run_shell(argv[3]);
        times.push_back(now_ms() - start);
        if (!ok) {
            std::printf("%s: failed: %s\n", argv[1], argv[3]);
            return 1;
        }
    }
    if (times.empty())
        return 1;
    std::sort(times.begin(), times.end());
    std::printf("%s: median %.1f ms, fastest %.1f ms (%d runs)\n", argv[1],
                times[times.size() / 2], times.front(), repeats);
    return 0;
}
