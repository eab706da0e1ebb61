// What may come of an update run in which one serial control call failed,
// judged from the call's place in the run and the bus algorithms, not from
// a recorded run.
#pragma once

#include <string>

#include "inprocess_run.h"
#include "update_call_model.h"

struct UpdateSetup {
    EdidBytes old_block;   // the EEPROM before the run
    EdidBytes file_block;  // what the EDID text file holds
    std::string file_name; // the file as -f names it
};

// Returns what is wrong with the run whose call `failed` failed; empty when
// the run kept every rule.
std::string judge_failed_run(const UpdateSetup &setup, const ModelCall &failed, const InProcessResult &run);
