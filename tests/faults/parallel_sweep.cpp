#include "parallel_sweep.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Worker {
    pid_t pid = -1;
    int fd = -1;           // reading end of the worker's fault pipe
    std::string received;  // fault records not yet parsed
};

// Each record on a fault pipe: position, a blank, the text, a line feed
// (line feeds inside the text are sent as blanks).
void send_fault(int fd, std::uint64_t k, std::string what)
{
    std::replace(what.begin(), what.end(), '\n', ' ');
    std::string record = std::to_string(k) + " " + what + "\n";
    std::size_t done = 0;
    while (done < record.size()) {
        const ssize_t n = write(fd, record.data() + done, record.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

[[noreturn]] void work(std::uint64_t from, std::uint64_t last, std::uint64_t stride,
                       volatile std::uint64_t *progress, unsigned seconds, int fd,
                       const std::function<std::string(std::uint64_t)> &job)
{
    signal(SIGALRM, SIG_DFL);
    for (std::uint64_t k = from; k <= last; k += stride) {
        *progress = k;
        alarm(seconds);
        const std::string what = job(k);
        if (!what.empty())
            send_fault(fd, k, what);
    }
    alarm(0);
    _exit(0);
}

void parse_records(Worker &w, std::vector<PositionFault> &faults)
{
    std::string::size_type end = 0;
    while ((end = w.received.find('\n')) != std::string::npos) {
        const std::string record = w.received.substr(0, end);
        w.received.erase(0, end + 1);
        const std::string::size_type blank = record.find(' ');
        faults.push_back({std::stoull(record.substr(0, blank)), record.substr(blank + 1)});
    }
}

std::string death_of(int wait_status, unsigned seconds)
{
    if (WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGALRM)
        return "the run did not end within " + std::to_string(seconds) + " s";
    if (WIFSIGNALED(wait_status))
        return std::string("the run crashed: ") + strsignal(WTERMSIG(wait_status));
    return "the run ended the process with status " + std::to_string(WEXITSTATUS(wait_status));
}

} // namespace

std::vector<PositionFault> sweep_positions(std::uint64_t first, std::uint64_t last,
                                           const SweepOptions &options,
                                           const std::function<std::string(std::uint64_t)> &job)
{
    const unsigned count = std::max(1u, options.workers);
    auto *progress = static_cast<volatile std::uint64_t *>(mmap(
        nullptr, sizeof(std::uint64_t) * count, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    std::vector<PositionFault> faults;
    std::vector<Worker> workers(count);

    auto start = [&](unsigned slot, std::uint64_t from) {
        Worker &w = workers[slot];
        if (from > last)
            return;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::fflush(nullptr);
        progress[slot] = from;
        w.pid = fork();
        if (w.pid == 0) {
            close(fds[0]);
            work(from, last, count, progress + slot, options.seconds_per_position, fds[1], job);
        }
        close(fds[1]);
        w.fd = fds[0];
    };
    for (unsigned slot = 0; slot < count; ++slot)
        start(slot, first + slot);

    for (;;) {
        std::vector<pollfd> polled;
        std::vector<unsigned> slots;
        for (unsigned slot = 0; slot < count; ++slot) {
            if (workers[slot].fd >= 0) {
                polled.push_back({workers[slot].fd, POLLIN, 0});
                slots.push_back(slot);
            }
        }
        if (polled.empty())
            break;
        if (poll(polled.data(), polled.size(), -1) < 0)
            continue;
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (polled[i].revents == 0)
                continue;
            Worker &w = workers[slots[i]];
            char buffer[65536];
            const ssize_t n = read(w.fd, buffer, sizeof buffer);
            if (n > 0) {
                w.received.append(buffer, static_cast<std::size_t>(n));
                parse_records(w, faults);
                continue;
            }
            close(w.fd);
            w.fd = -1;
            int wait_status = 0;
            waitpid(w.pid, &wait_status, 0);
            if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0)
                continue;
            const std::uint64_t k = progress[slots[i]];
            faults.push_back({k, death_of(wait_status, options.seconds_per_position)});
            start(slots[i], k + count);
        }
    }
    munmap(const_cast<std::uint64_t *>(progress), sizeof(std::uint64_t) * count);
    std::sort(faults.begin(), faults.end(),
              [](const PositionFault &a, const PositionFault &b) { return a.position < b.position; });
    return faults;
}
