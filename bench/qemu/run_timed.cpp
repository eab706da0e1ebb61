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
//   run-timed --interleaved REPEATS NAME COMMAND [NAME COMMAND ...]
//
// Interleaved, the commands take turns, one run each a round, so that what
// else the host does weighs on each alike; a line is printed for each name.
#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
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

namespace {

// The runs of one command and what they used.
struct Timings {
    const char *name;
    const char *command;
    std::vector<double> times;
    std::vector<double> cpu_shares;
    std::vector<double> user_shares;
    std::vector<double> system_shares;
    std::vector<long> faults;
};

bool time_one_run(Timings &t)
{
    const double start = now_ms();
    Usage used;
    const bool ok = run_shell(t.command, &used);
    const double wall = now_ms() - start;
    t.times.push_back(wall);
    const auto share = [wall](double ms) { return wall > 0 ? 100 * ms / wall : 0; };
    t.cpu_shares.push_back(share(used.user_ms + used.system_ms));
    t.user_shares.push_back(share(used.user_ms));
    t.system_shares.push_back(share(used.system_ms));
    t.faults.push_back(used.page_faults);
    if (!ok)
        std::printf("%s: failed: %s\n", t.name, t.command);
    return ok;
}

void print_timings(Timings &t)
{
    std::sort(t.times.begin(), t.times.end());
    for (auto *shares : {&t.cpu_shares, &t.user_shares, &t.system_shares})
        std::sort(shares->begin(), shares->end());
    std::sort(t.faults.begin(), t.faults.end());
    const std::size_t mid = t.times.size() / 2;
    std::printf("%s: median %.1f ms, fastest %.1f ms (%zu runs), CPU %.1f%% of the wall time, "
                "user %.1f%%, system %.1f%%, %ld page faults\n",
                t.name, t.times[mid], t.times.front(), t.times.size(), t.cpu_shares[mid], t.user_shares[mid],
                t.system_shares[mid], t.faults[mid]);
}

int usage()
{
    std::fprintf(stderr, "usage: run-timed NAME REPEATS COMMAND [PREPARE]\n"
                         "       run-timed --interleaved REPEATS NAME COMMAND [NAME COMMAND ...]\n");
    return 2;
}

int interleaved(int argc, char **argv)
{
    if (argc < 5 || argc % 2 != 1)
        return usage();
    const int repeats = std::atoi(argv[2]);
    if (repeats < 1)
        return usage();
    std::vector<Timings> all;
    for (int i = 3; i + 1 < argc; i += 2)
        all.push_back(Timings{argv[i], argv[i + 1], {}, {}, {}, {}, {}});
    for (int round = 0; round < repeats; ++round) {
        for (auto &t : all) {
            if (!time_one_run(t))
                return 1;
        }
    }
    for (auto &t : all)
        print_timings(t);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::string_view(argv[1]) == "--interleaved")
        return interleaved(argc, argv);
    if (argc < 4 || argc > 5)
        return usage();
    Timings t{argv[1], argv[3], {}, {}, {}, {}, {}};
    const int repeats = std::atoi(argv[2]);
    if (repeats < 1)
        return usage();
    for (int i = 0; i < repeats; ++i) {
        if (argc == 5 && !run_shell(argv[4])) {
            std::printf("%s: preparing failed: %s\n", argv[1], argv[4]);
            return 1;
        }
        if (!time_one_run(t))
            return 1;
    }
    print_timings(t);
    return 0;
}
