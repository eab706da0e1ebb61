// The parsed command line; read-only once parsed.
#pragma once

#include <cstdint>

struct RunOptions {
    bool quiet = false;   // -q
    bool patch = false;   // -p
    bool update = false;  // -f <file>
    bool compare = false; // -c <file>
    bool force = false;   // --force: update files need no header or checksum
    bool help = false;    // --help
    bool version = false; // --version
    bool list = false;    // -l: list the outputs, nothing else
    bool fast = false;    // --fast: the backend's fast bus, where it has one
    std::int32_t monitor = 0;  // -m <n>
    // -f / -c, the last one given; points into the argument list, kept whole.
    const char *file_name = "";
};
