// What a virtual display is made of, as read from its description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim_clock.h"

// An offset past every EEPROM: no write protection from it, no unsteady byte.
constexpr unsigned no_offset = 0xFFFFFFFFu;

struct OutputConfig {
    std::uint16_t port = 0;
    bool absent = false;                     // no EEPROM behind the lines
    bool write_protect = false;              // writes acknowledged, nothing stored
    unsigned write_protect_from = no_offset; // offsets from here up keep their bytes
    unsigned unsteady_byte = no_offset;      // reads after the first have bit 0 inverted
    bool sda_stuck_low = false;              // a broken display holding SDA low
    std::uint32_t write_cycle_ms = 5;
    std::vector<std::uint8_t> eeprom; // 128, 256 or whole 256-byte segments up to 32 KiB
};

struct CapabilityConfig {
    bool fail = false;      // subfunction 10h fails
    std::uint8_t bl = 0x0F; // capability bits reported
    std::uint16_t dx = 0;   // highest output number reported
    bool keep_dx = false;   // 10h leaves DX as passed in
};

struct DisplayConfig {
    SimClock::Kind clock = SimClock::Kind::real;
    std::uint32_t call_us = 10;
    std::string call_log_path; // empty: no call log
    std::string trace_path;    // empty: no trace
    CapabilityConfig capabilities;
    bool begin_control_fails = false;
    std::uint64_t fail_call = 0; // the Nth serial control call fails; 0 never
    std::vector<OutputConfig> outputs;
};

// Outputs 0 (VGA monitor, 128-byte EEPROM) and 1 (DVI monitor, 256-byte
// EEPROM with the block in its first half), the real clock, no log, no
// trace, DX = 1.
DisplayConfig builtin_display_config();
