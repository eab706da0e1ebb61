// Prints what a serial control call of the virtual display costs with no
// call log and no trace: bare line calls, and whole EDID block reads made
// the way the program makes them.
#include <chrono>
#include <cstdio>
#include <string>

#include "bus_master.h"
#include "line_drivers.h"
#include "virtual_display.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    std::string fault;
    if (virtual_display::load_json(R"({"clock": "virtual"})", &fault) != 0) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        return 1;
    }
    sci(0x11, 0);

    const long line_calls = 20000000;
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < line_calls; ++i)
        sci(0x13, 0, static_cast<std::uint16_t>(i & 1));
    double elapsed = seconds_since(start);
    std::printf("SCL writes:        %ld calls, %.1f ns per call\n", line_calls, elapsed * 1e9 / line_calls);

    ServiceLines lines(0);
    BusMaster master(lines);
    const int reads = 2000;
    const std::uint64_t calls_before = virtual_display::call_count();
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < reads; ++i) {
        master.read_bytes(0x00, 1);
        master.read_bytes(0x00, 128);
    }
    elapsed = seconds_since(start);
    const double calls = static_cast<double>(virtual_display::call_count() - calls_before);
    std::printf("EDID block reads:  %d reads, %.0f calls each, %.1f ns per call, %.1f us per read\n", reads,
                calls / reads, elapsed * 1e9 / calls, elapsed * 1e6 / reads);
    return 0;
}
