// What the program prints in an update run, line by line, as far as it does
// not depend on the run.
#pragma once

#include <string>

#include "expected_output.h"
#include "update_call_model.h"


// The summary message a failed step prints last.
std::string step_summary(RunStep step);

// The line after "\nEDID write failed\n": how many bytes went in, or that
// none did.
std::string written_bytes_line(int bytes_written, int total);

// The line after a read-back's failure that followed a whole write of
// `blocks` blocks: the options of the compare that checks them ("-c F").
std::string unverified_write_line(int blocks, const std::string &check_options);

// The line after "Update FAILURE\n": with bytes_of_file below 0 the block
// read back is the one read before the write, else how much of it is the
// file's.
std::string read_back_difference_line(int bytes_of_file, int others);

extern const char *const update_successful;
extern const char *const update_failure;
extern const char *const patch_failed;
// After a read-back's failure that followed the whole header (output 0).
extern const char *const unverified_patch_line;
