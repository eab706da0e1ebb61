// Runs one job per position in forked worker processes, so that jobs that
// use process-wide state (the program's globals, standard output) can run
// side by side, and a job that crashes or hangs is reported, not fatal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PositionFault {
    std::uint64_t position;
    std::string what;
};

struct SweepOptions {
    unsigned workers = 1;
    unsigned seconds_per_position = 10; // a job still running then has hung
};

// Calls job(k) for every k from first to last inside the workers; a job
// returns "" or what was wrong. Returns the faults ordered by position, with
// crashes and hangs among them. A worker that dies is replaced, so every
// position is tried.
std::vector<PositionFault> sweep_positions(std::uint64_t first, std::uint64_t last, const SweepOptions &options,
                                           const std::function<std::string(std::uint64_t)> &job);
