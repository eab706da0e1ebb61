#include "parallel_sweep.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Job = std::function<std::string(std::uint64_t)>;

// Each record on a fault pipe: position, a blank, the text, a line feed
// (line feeds inside the text are sent as blanks).
void send_fault(int fd, std::uint64_t k, std::string what)
{
    std::replace(what.begin(), what.end(), '\n', ' ');
    const std::string record = std::to_string(k) + " " + what + "\n";
    std::size_t done = 0;
    while (done < record.size()) {
        const ssize_t n = write(fd, record.data() + done, record.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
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

// The workers, one per slot; slot s takes the positions first + s,
// first + s + count, ... A worker keeps its current position in shared
// memory, so that a worker that dies can be replaced from the next one.
class WorkerPool {
public:
    WorkerPool(std::uint64_t first, std::uint64_t last, const SweepOptions &options, const Job &job)
        : last_(last), count_(std::max(1u, options.workers)), seconds_(options.seconds_per_position),
          job_(job), slots_(count_)
    {
        progress_ = static_cast<volatile std::uint64_t *>(
            mmap(nullptr, progress_bytes(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        for (unsigned slot = 0; slot < count_; ++slot)
            start(slot, first + slot);
    }

    ~WorkerPool() { munmap(const_cast<std::uint64_t *>(progress_), progress_bytes()); }

    // Collects records until every worker has finished.
    std::vector<PositionFault> collect()
    {
        while (serve_once()) {
        }
        std::sort(faults_.begin(), faults_.end(),
                  [](const PositionFault &a, const PositionFault &b) { return a.position < b.position; });
        return faults_;
    }

private:
    struct Slot {
        pid_t pid = -1;
        int fd = -1;          // reading end of the worker's fault pipe
        std::string received; // bytes of records not yet complete
    };

    std::size_t progress_bytes() const { return sizeof(std::uint64_t) * count_; }

    void start(unsigned slot, std::uint64_t from)
    {
        int fds[2];
        if (from > last_ || pipe(fds) != 0)
            return;
        std::fflush(nullptr);
        progress_[slot] = from;
        slots_[slot].pid = fork();
        if (slots_[slot].pid == 0) {
            close(fds[0]);
            work(from, slot, fds[1]);
        }
        close(fds[1]);
        slots_[slot].fd = fds[0];
    }

    [[noreturn]] void work(std::uint64_t from, unsigned slot, int fd)
    {
        signal(SIGALRM, SIG_DFL);
        for (std::uint64_t k = from; k <= last_; k += count_) {
            progress_[slot] = k;
            alarm(seconds_);
            const std::string what = job_(k);
            if (!what.empty())
                send_fault(fd, k, what);
        }
        alarm(0);
        _exit(0);
    }

    // Waits for output from any worker; returns false when none is left.
    bool serve_once()
    {
        std::vector<pollfd> polled;
        std::vector<unsigned> owners;
        for (unsigned slot = 0; slot < count_; ++slot) {
            if (slots_[slot].fd >= 0) {
                polled.push_back({slots_[slot].fd, POLLIN, 0});
                owners.push_back(slot);
            }
        }
        if (polled.empty())
            return false;
        if (poll(polled.data(), polled.size(), -1) > 0) {
            for (std::size_t i = 0; i < polled.size(); ++i) {
                if (polled[i].revents != 0)
                    read_from(owners[i]);
            }
        }
        return true;
    }

    void read_from(unsigned slot)
    {
        char buffer[65536];
        const ssize_t n = read(slots_[slot].fd, buffer, sizeof buffer);
        if (n > 0) {
            slots_[slot].received.append(buffer, static_cast<std::size_t>(n));
            parse_records(slots_[slot]);
        } else {
            reap(slot);
        }
    }

    void parse_records(Slot &s)
    {
        std::string::size_type end = 0;
        while ((end = s.received.find('\n')) != std::string::npos) {
            const std::string record = s.received.substr(0, end);
            s.received.erase(0, end + 1);
            const std::string::size_type blank = record.find(' ');
            faults_.push_back({std::stoull(record.substr(0, blank)), record.substr(blank + 1)});
        }
    }

    // The worker closed its pipe: it has ended, well or not.
    void reap(unsigned slot)
    {
        close(slots_[slot].fd);
        slots_[slot].fd = -1;
        int wait_status = 0;
        waitpid(slots_[slot].pid, &wait_status, 0);
        if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0)
            return;
        const std::uint64_t k = progress_[slot];
        faults_.push_back({k, death_of(wait_status, seconds_)});
        start(slot, k + count_);
    }

    std::uint64_t last_;
    unsigned count_;
    unsigned seconds_;
    const Job &job_;
    std::vector<Slot> slots_;
    volatile std::uint64_t *progress_;
    std::vector<PositionFault> faults_;
};

} // namespace

std::vector<PositionFault> sweep_positions(std::uint64_t first, std::uint64_t last,
                                           const SweepOptions &options, const Job &job)
{
    WorkerPool pool(first, last, options, job);
    return pool.collect();
}
