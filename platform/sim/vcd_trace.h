// A Value Change Dump of the two DDC lines (signals scl and sda) with
// timestamps in microseconds of the display's clock, for GTKWave or
// PulseView. Both lines start high (released, pulled up).
#pragma once

#include <cstdint>
#include <string>

#include "buffered_file.h"

class VcdTrace {
public:
    std::string open(const std::string &path);
    // Records the levels at the given time; only changes are written.
    void sample(std::uint64_t time_us, bool scl, bool sda)
    {
        if (scl != scl_ || sda != sda_)
            record(time_us, scl, sda);
    }
    int close() { return file_.close(); }

private:
    void record(std::uint64_t time_us, bool scl, bool sda);

    BufferedFile file_;
    bool scl_ = true;
    bool sda_ = true;
    std::uint64_t last_time_us_ = 0;
};
