// The parsed command line; read-only once parsed.
#pragma once

#include <cstdint>

// More --set words than there are fields to set twice over is no edit.
constexpr int max_sets = 16;

struct RunOptions {
    bool quiet = false;      // -q
    bool patch = false;      // -p
    bool update = false;     // -f <file>
    bool compare = false;    // -c <file>
    bool force = false;      // --force: update files need no header or checksum
    bool help = false;       // --help
    bool version = false;    // --version
    bool list = false;       // -l: list the outputs, nothing else
    bool fast = false;       // --fast: the backend's fast bus, where it has one
    bool extension = false;  // -e: the extension block at 80h too, as byte 126 says
    bool decode = false;     // -d: a verdict and decode after each block, the differences listed
    std::int32_t output = 0; // -m <n>
    std::int32_t bus = -1;   // --bus <n>: the I2C adapter i2c-N in place of -m; -1 when not given
    // -f / -c, the last one given; points into the argument list, kept whole.
    const char *file_name = "";
    // -s <file>: where the blocks read from the device are saved; nullptr
    // when not asked. Points into the argument list.
    const char *save_name = nullptr;
    // --edit <in> <out>: a new EDID file made from another; no display is
    // touched. Point into the argument list; nullptr when not asked.
    const char *edit_in = nullptr;
    const char *edit_out = nullptr;
    // --set <field=value>, in the order given: the one option that may be
    // given more than once.
    const char *sets[max_sets] = {};
    int set_count = 0;
    // --override <file>: the EDID the kernel is to use for output -m, or
    // "reset"; no EEPROM is touched. Points into the argument list; nullptr
    // when not asked.
    const char *override_file = nullptr;
};
