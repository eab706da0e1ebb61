// Times a default read and an update of a differing block on the built-in
// virtual display with the real clock, and prints for each the wall time,
// the time the program's waits add up to, their ratio, the CPU time and the
// peak memory.
//
//   ddcedid-bench [runs]     (each run of both; default 1)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "builtin_edid.h"
#include "measured_run.h"

namespace {

struct Case {
    const char *name;
    std::vector<std::string> args;
    double mandated_ms;       // the sum of the run's waits
    const char *closing_line; // what a good run prints last
};

// Output 1's block as an EDID text file: it differs from output 0's, so an
// update of output 0 writes all 128 bytes and reads them back.
std::string write_differing_file()
{
    char path[] = "/tmp/ddcedid_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    std::string text;
    char token[4];
    for (std::uint8_t byte : builtin_edid(1)) {
        std::snprintf(token, sizeof token, "%02X ", byte);
        text += token;
    }
    text += "\n";
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written ? std::string(path) : std::string();
}

void print_header()
{
    std::printf("%-8s %11s %12s %8s %9s %9s %10s\n", "run", "wall ms", "mandated ms", "ratio", "CPU ms",
                "CPU/wall", "peak KiB");
}

// Prints one line of figures; returns 0 when the run itself went well.
int print_figures(const Case &c, const RunFigures &f)
{
    std::printf("%-8s %11.1f %12.0f %8.4f %9.1f %8.2f%% %10ld\n", c.name, f.wall_ms, c.mandated_ms,
                f.wall_ms / c.mandated_ms, f.cpu_ms, 100.0 * f.cpu_ms / f.wall_ms, f.peak_kib);
    if (f.status == 0 && f.last_line == c.closing_line)
        return 0;
    std::printf("  the run failed: status %d, last line \"%s\"\n", f.status, f.last_line.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1;
    const std::string file = write_differing_file();
    if (file.empty()) {
        std::fprintf(stderr, "ddcedid-bench: cannot write the EDID text file\n");
        return 1;
    }
    const Case cases[] = {
        {"read", {}, 2597, "no input file specified - no update check performed"},
        {"update", {"-f", file}, 20627, "Update successful"},
    };
    std::printf("ddcedid-sim on the built-in display, real clock\n");
    print_header();
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        for (const Case &c : cases)
            failures += print_figures(c, measure_run(DDCEDID_SIM_PATH, c.args));
    }
    unlink(file.c_str());
    return failures == 0 ? 0 : 1;
}
