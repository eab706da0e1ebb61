// What the DOSBox suites share: the fictional monitor's blocks their cases
// use, and a fixture that runs a suite's cases in one DOSBox session and
// compares each with ddcedid-sim on the same EEPROM and files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos_session.h"

// A program's figures as the build worked them out from its link map
// (com_sizes.txt: program, .COM bytes, paragraphs needed, paragraphs kept
// resident, image end, least stack pointer); all 0 when it is not listed.
struct ComSizes {
    unsigned bytes = 0;
    unsigned need = 0;
    unsigned resident = 0;
    unsigned image_end = 0;
    unsigned stack_floor = 0;
};
ComSizes com_sizes_of(const std::string &program);

// The block with byte 127 set so that its 128 bytes add up to 0 modulo 256.
Bytes with_checksum(Bytes block);

// A 128-byte EDID 1.4 block of a fictional monitor, checksum included;
// `variant` changes its serial number and bytes, byte 126 counts the
// extension blocks after it.
Bytes edid_block(int variant, int extensions = 0);

// The block with its header lost, as on a monitor that needs rescue.
Bytes headerless(Bytes block);

// Entries as the bytes of a binary EDID file.
std::string bytes_of(const Bytes &entries);

// What VDISPLAY.COM prints for a command line it does not take.
extern const std::string vdisplay_usage;

class DosSuite : public ::testing::Test {
protected:
    // Puts the case files in place (write_files), then runs the cases in one
    // DOSBox session and prints how long it took.
    static void run_session(const std::vector<DosCase> &cases, void (*write_files)(const DosSession &));

    static void TearDownTestSuite() { session.reset(); }

    // A failed test keeps the session's folder to look at.
    void TearDown() override;

    // The case's output (each line ending CR LF) and ERRORLEVEL equal
    // ddcedid-sim's, and so does the EEPROM afterwards when there is one.
    static void expect_same_as_sim(const DosCase &c);

    static inline std::unique_ptr<DosSession> session;
    static inline double wall_seconds = -1.0;
};
