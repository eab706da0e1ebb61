/*
 * Judges a patch run with one failed call by its exit status, output and EEPROM. One rule covers
 * failures that end their step at once, the other covers those the run may survive; both end in
 * judge_eeprom, which ties the step reached to the bytes the EEPROM may hold. The comparisons with
 * <= and >= depend on RunStep being declared in the order the steps run.
 */
#include "patch_fault_rules.h"

#include <algorithm>
#include <iterator>

#include "program_text.h"
#include "run_checks.h"

namespace {

// A patch closes a failed write with its own message instead of the "EDID write failed" that
// step_summary gives.
std::string summary_of(RunStep step)
{
    return step == RunStep::write ? std::string(patch_failed) : step_summary(step);
}

// The step a failed run ended in, from its summary message.
bool ended_in(const std::string &out, RunStep *step)
{
    // The read-back is not tried, because its summary is the same text as the first read's. The
    // close has an empty summary, which would match every output.
    for (RunStep s : {RunStep::open, RunStep::first_read, RunStep::write}) {
        if (ends_with(out, summary_of(s))) {
            *step = s;
            return true;
        }
    }
    return false;
}

// The step is passed apart from the failed call because judge_went_on passes the one it found in
// the output. Up to the first read the old block must be intact, from the read-back on the whole
// header must be in, and during the write the call's offset marks the border.
std::string judge_eeprom(const PatchSetup &s, const ModelCall &failed, RunStep step,
                         const std::vector<std::uint8_t> &e)
{
    if (step <= RunStep::first_read && !equals(e, s.old_block))
        return "the EEPROM changed although the run ended before the patch";
    if (step == RunStep::write && !written_up_to(e, s.old_block, s.patched_block, failed.offset))
        return "the EEPROM is not the header below offset " + std::to_string(failed.offset) +
               " and the old bytes above it";
    if (step >= RunStep::read_back && !equals(e, s.patched_block))
        return "the EEPROM is not the old block with the header after a complete patch";
    return {};
}

// A checked call failed: the step ends at once with its messages.
std::string judge_step_ended(const PatchSetup &s, const ModelCall &failed, const InProcessResult &r)
{
    std::string expected = usage_text();
    // The dump of the old block appears once the first read has succeeded, so a run that fails at
    // the open or the first read has just the usage text before its error messages.
    if (failed.step >= RunStep::write)
        expected += device_dump(s.old_block);
    expected += failed.message + summary_of(failed.step);
    if (failed.step == RunStep::read_back)
        expected += unverified_patch_line;
    if (r.status != 1)
        return "exit status " + std::to_string(r.status) + " after a checked call failed";
    if (r.out != expected)
        return "output is not the " + std::string(step_name(failed.step)) + " step's failure: it ends \"" +
               lines_of(r.out).back() + "\"";
    return judge_eeprom(s, failed, failed.step, *r.eeprom);
}

// A call whose failure is not checked, or a sample merged into a byte: the
// patch still succeeds, or fails in the step of the failure.
std::string judge_went_on(const PatchSetup &s, const ModelCall &failed, const InProcessResult &r)
{
    if (r.status == 0) {
        if (!equals(*r.eeprom, s.patched_block))
            return "exit status 0, but the EEPROM is not the old block with the header";
        // The close comes after all output, so here the text must match in full. For other steps
        // the bytes shown may differ, and the check below looks for the heading followed by one
        // last line; its size test keeps the index from wrapping.
        if (failed.step == RunStep::close && r.out != usage_text() + device_dump(s.old_block))
            return "a failure while closing changed the output";
        const std::vector<std::string> lines = lines_of(r.out);
        if (lines.size() < 2 || lines[lines.size() - 2] != "EDID read from device:")
            return "exit status 0, but the output does not end with the device block";
        return {};
    }
    RunStep step{};
    if (!ended_in(r.out, &step))
        return "the output does not end with a closing line: \"" + lines_of(r.out).back() + "\"";
    if (step != failed.step)
        return "the run failed in the " + std::string(step_name(step)) + " step, not in the " +
               step_name(failed.step) + " step of the failed call";
    return judge_eeprom(s, failed, step, *r.eeprom);
}

} // namespace

// Both blocks start as copies and the header then overwrites the front of the second. An old block
// that already has the header gives two equal blocks.
PatchSetup patch_setup(const EdidBytes &old_block)
{
    PatchSetup setup{old_block, old_block};
    std::copy(edid_header_bytes.begin(), edid_header_bytes.end(), setup.patched_block.begin());
    return setup;
}

std::string judge_failed_patch(const PatchSetup &setup, const ModelCall &failed, const InProcessResult &run)
{
    return judge_failed_call(setup, failed, run, FailedRunRules<PatchSetup>{judge_step_ended, judge_went_on});
}
