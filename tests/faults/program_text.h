// What the program prints in an update run, line by line, as far as it does
// not depend on the run.
#pragma once

#include <string>

#include "expected_output.h"
#include "update_call_model.h"


// The summary message a failed step prints last.
std::string step_summary(RunStep step);

extern const char *const update_successful;
extern const char *const update_failure;
extern const char *const patch_failed;
