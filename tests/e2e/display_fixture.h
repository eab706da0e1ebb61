// End-to-end runs of the real ddcedid-sim on a virtual display described by a
// JSON file in a fresh temporary folder, with the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <vector>

#include "expected_output.h"
#include "program_runner.h"

using Bytes = std::vector<int>;

// A 128-byte EDID 1.4 block of a fictional monitor, checksum included;
// `variant` changes the serial number so that two blocks differ.
Bytes sample_edid(int variant = 0);

// The block with byte 127 set so that all 128 add up to 0 modulo 256.
Bytes with_checksum(Bytes block);

// A 128-byte CTA-861 extension block, checksum included; `variant` changes
// its data so that two blocks differ.
Bytes sample_extension(int variant = 0);

// sample_edid(variant) saying that one extension block follows (byte 126 =
// 1), then sample_extension(variant): a 256-byte EDID.
Bytes sample_edid_with_extension(int variant = 0);

// The bytes of one of the samples/ files (EDID text).
Bytes sample_file(const std::string &name);

// Entries as the bytes of a binary EDID file.
std::string binary_text(const Bytes &entries);


// Sums of a call log: milliseconds waited, serial control calls made.
unsigned total_wait_ms(const std::vector<std::string> &log);
int call_count(const std::vector<std::string> &log);

class DisplayRun : public ::testing::Test {
protected:
    std::string dir;
    nlohmann::json display;

    void SetUp() override;
    void TearDown() override;

    // The display file's output entry for a port (added when missing).
    nlohmann::json &output(int port);

    // Writes display.json from `display`, runs ddcedid-sim with these
    // arguments, then reloads `display` from the file the run left.
    ProgramResult run(const std::vector<std::string> &args);

    // Writes display.json and starts ddcedid-sim with these arguments in the
    // run's folder, standard output on out_fd (closed when -1) and standard
    // error on err_fd; `child_closes` is closed in the child. Returns its pid.
    pid_t spawn(const std::vector<std::string> &args, int out_fd, int err_fd, int child_closes = -1);

    // Writes a file in the run's folder; returns its name.
    std::string write_file(const std::string &name, const std::string &content);

    // The bytes of a file in the run's folder ("" when there is none).
    std::string read_file(const std::string &name) const;

    // The EEPROM of a port as the display file holds it after the run.
    Bytes eeprom(int port);
    nlohmann::json saved_display();

    // The display file as it stands, and as the next run will write it.
    std::string display_text();
    std::string written_display_text() const;

    // The lines of the call log ("call ..." and "wait N").
    std::vector<std::string> call_log();
};
