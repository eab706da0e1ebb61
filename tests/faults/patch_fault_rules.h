// What may come of a patch run (-p) in which one serial control call failed.
#pragma once

#include <string>

#include "inprocess_run.h"
#include "update_call_model.h"

// The EEPROM before the run, and what a whole patch makes of it: the EDID
// header at offsets 0 to 7 and the old bytes everywhere else.
struct PatchSetup {
    EdidBytes old_block;
    EdidBytes patched_block;
};

PatchSetup patch_setup(const EdidBytes &old_block);

// Returns what is wrong with the run whose call `failed` failed; empty when
// the run kept every rule.
std::string judge_failed_patch(const PatchSetup &setup, const ModelCall &failed, const InProcessResult &run);
