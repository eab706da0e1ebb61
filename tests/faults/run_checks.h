// Small checks on what a run printed and left in the EEPROM, shared by the
// rules of the fault sweeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inprocess_run.h"
#include "update_call_model.h"

std::vector<std::string> lines_of(const std::string &text);
bool ends_with(const std::string &text, const std::string &tail);
bool starts_with(const std::string &text, const std::string &head);

bool equals(const std::vector<std::uint8_t> &eeprom, const EdidBytes &block);

// The offsets below `offset` hold the new bytes, those above the old ones,
// and `offset` itself either.
bool written_up_to(const std::vector<std::uint8_t> &eeprom, const EdidBytes &old_block,
                   const EdidBytes &new_block, int offset);

// Exactly the failed call's own message among the bus messages printed, or
// none when it prints none. Returns what is wrong, or "".
std::string judge_bus_messages(const ModelCall &failed, const std::string &out);

// What must hold of any run: a display that loaded, status 0 or 1, nothing
// on standard error, port 0's EEPROM, output ending in a line feed, and the
// bus messages. Returns what is wrong, or "".
std::string judge_any_run(const ModelCall &failed, const InProcessResult &run);

// How a mode's rules judge a run whose call `failed` failed: when the call is
// checked, the step must end at once; otherwise the run goes on.
template <class Setup> struct FailedRunRules {
    std::string (*step_ended)(const Setup &, const ModelCall &, const InProcessResult &);
    std::string (*went_on)(const Setup &, const ModelCall &, const InProcessResult &);
};

// What is wrong with the run (judge_any_run first, then the mode's rules), or "".
template <class Setup>
std::string judge_failed_call(const Setup &setup, const ModelCall &failed, const InProcessResult &run,
                              const FailedRunRules<Setup> &rules)
{
    const std::string fault = judge_any_run(failed, run);
    if (!fault.empty())
        return fault;
    if (failed.effect == FailureEffect::ends_step)
        return rules.step_ended(setup, failed, run);
    return rules.went_on(setup, failed, run);
}
