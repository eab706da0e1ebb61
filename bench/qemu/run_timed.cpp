// Times a shell command in the benchmark guest, whose shell has no clock
// finer than 10 ms: runs it REPEATS times through /bin/sh -c, each time after
// an untimed preparing command when one is given, and prints
//
//   NAME: median M ms, fastest F ms (R runs), CPU C% of the wall time, user U%, system S%, P page faults
//
// C is the median over the runs of the CPU time (user and system) that the
// command and everything it started used, as a share of its wall time; U and
// S are the medians of its two parts, P the median of the page faults they
// took (minor and major: the guest has no disk).
//
// Any run that does not exit with status 0 ends the benchmark with status 1.
//
//   run-timed NAME REPEATS COMMAND [PREPARE]
#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double now_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ms_of(const timeval &t)
{
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// Runs the command with its output discarded (standard error too: a progress
// count on a terminal would mix with the figures); true on exit status 0.
// What a run used, the command's and its children's.
struct Usage {
    double user_ms = 0;
    double system_ms = 0;
    long page_faults = 0;
};

// usage, when given, gets what the command and its children used.
bool run_shell(const char *command, Usage *used = nullptr)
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
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    if (used != nullptr)
        *used = Usage{ms_of(usage.ru_utime), ms_of(usage.ru_stime), usage.ru_minflt + usage.ru_majflt};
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
    std::vector<double> cpu_shares;
    std::vector<double> user_shares;
    std::vector<double> system_shares;
    std::vector<long> faults;
    for (int i = 0; i < repeats; ++i) {
        if (argc == 5 && !run_shell(argv[4])) {
            std::printf("%s: preparing failed: %s\n", argv[1], argv[4]);
            return 1;
        }
        const double start = now_ms();
        Usage used;
        const bool ok = run_shell(argv[3], &used);
        const double wall = now_ms() - start;
        times.push_back(wall);
        const auto share = [wall](double ms) { return wall > 0 ? 100 * ms / wall : 0; };
        cpu_shares.push_back(share(used.user_ms + used.system_ms));
        user_shares.push_back(share(used.user_ms));
        system_shares.push_back(share(used.system_ms));
        faults.push_back(used.page_faults);
        if (!ok) {
            std::printf("%s: failed: %s\n", argv[1], argv[3]);
            return 1;
        }
    }
    if (times.empty())
        return 1;
    std::sort(times.begin(), times.end());
    for (auto *shares : {&cpu_shares, &user_shares, &system_shares})
        std::sort(shares->begin(), shares->end());
    std::sort(faults.begin(), faults.end());
    const std::size_t mid = times.size() / 2;
    std::printf("%s: median %.1f ms, fastest %.1f ms (%d runs), CPU %.1f%% of the wall time, "
                "user %.1f%%, system %.1f%%, %ld page faults\n",
                argv[1], times[mid], times.front(), repeats, cpu_shares[mid], user_shares[mid],
                system_shares[mid], faults[mid]);
    return 0;
}
