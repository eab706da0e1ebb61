#include "update_fault_rules.h"

#include <algorithm>
#include <array>

#include "program_text.h"
#include "run_checks.h"

namespace {

// What a run must print when the failed call ends its step.
std::string failure_output(const UpdateSetup &s, const ModelCall &failed)
{
    std::string out = usage_text();
    if (failed.step >= RunStep::write)
        out += device_dump(s.old_block) + file_dump(s.file_block);
    out += failed.message + step_summary(failed.step);
    // The bytes before the failing one went in; after the last one the
    // whole block did, unverified.
    if (failed.step == RunStep::write)
        out += written_bytes_line(failed.offset, 128);
    if (failed.step == RunStep::read_back)
        out += unverified_write_line(1, "-c " + s.file_name);
    return out;
}

// The line an "Update FAILURE" must be followed by, from what the EEPROM holds.
std::string expected_difference(const UpdateSetup &s, const std::vector<std::uint8_t> &e)
{
    if (equals(e, s.old_block))
        return read_back_difference_line(-1, 0);
    int same = 0;
    for (std::size_t i = 0; i < s.file_block.size(); ++i)
        same += e[i] == s.file_block[i] ? 1 : 0;
    return read_back_difference_line(same, 128 - same);
}

// Whether the output ends with the write step's two lines, for any count.
bool ends_with_write_failure(const std::string &out)
{
    const std::string summary = step_summary(RunStep::write);
    const std::size_t at = out.rfind(summary);
    if (at == std::string::npos)
        return false;
    const std::string rest = out.substr(at + summary.size());
    for (int n = 0; n <= 128; ++n) {
        if (rest == written_bytes_line(n, 128))
            return true;
    }
    return false;
}

std::string success_output(const UpdateSetup &s)
{
    return usage_text() + device_dump(s.old_block) + file_dump(s.file_block) + update_successful;
}

// The EEPROM afterwards, for a run that ended in `step`.
std::string judge_eeprom(const UpdateSetup &s, const ModelCall &failed, RunStep step,
                         const std::vector<std::uint8_t> &e)
{
    if (step <= RunStep::first_read && !equals(e, s.old_block))
        return "the EEPROM changed although the run ended before the write";
    if (step == RunStep::write && !written_up_to(e, s.old_block, s.file_block, failed.offset))
        return "the EEPROM is not the file's bytes below offset " + std::to_string(failed.offset) +
               " and the old ones above it";
    if (step >= RunStep::read_back && failed.step >= RunStep::read_back && !equals(e, s.file_block))
        return "the EEPROM does not hold the file after a complete write";
    return {};
}

// A checked call failed: the step ends at once with its messages.
std::string judge_step_ended(const UpdateSetup &s, const ModelCall &failed, const InProcessResult &r)
{
    if (r.status != 1)
        return "exit status " + std::to_string(r.status) + " after a checked call failed";
    if (r.out != failure_output(s, failed))
        return "output is not the " + std::string(step_name(failed.step)) + " step's failure: it ends \"" +
               lines_of(r.out).back() + "\"";
    return judge_eeprom(s, failed, failed.step, *r.eeprom);
}

// The step in which a run ended, from its output's last lines.
bool ended_in(const UpdateSetup &s, const std::string &out, RunStep *step)
{
    const std::string read_summary = step_summary(RunStep::first_read);
    const bool file_shown = out.find(file_dump(s.file_block)) != std::string::npos;
    if (ends_with(out, step_summary(RunStep::open)))
        *step = RunStep::open;
    else if (ends_with_write_failure(out))
        *step = RunStep::write;
    else if (file_shown && ends_with(out, read_summary + unverified_write_line(1, "-c " + s.file_name)))
        *step = RunStep::read_back;
    else if (!file_shown && ends_with(out, read_summary))
        *step = RunStep::first_read;
    else
        return false;
    return true;
}

// An unchecked call failed, or a sample that merges into a byte: the run
// goes on and may still succeed, or fail in the step of the failure.
std::string judge_went_on(const UpdateSetup &s, const ModelCall &failed, const InProcessResult &r)
{
    const std::vector<std::uint8_t> &e = *r.eeprom;
    if (failed.step >= RunStep::write &&
        !starts_with(r.out, usage_text() + device_dump(s.old_block) + file_dump(s.file_block)))
        return "the output before the failure is not the usage text and both blocks";
    if (ends_with(r.out, update_successful)) {
        if (r.status != 0)
            return "\"Update successful\" with exit status " + std::to_string(r.status);
        if (!equals(e, s.file_block))
            return "\"Update successful\" claimed, but the EEPROM does not hold the file";
        if (failed.step == RunStep::close && r.out != success_output(s))
            return "a failure while closing changed the output";
        return {};
    }
    if (r.status != 1)
        return "exit status " + std::to_string(r.status) + " without \"Update successful\"";
    if (ends_with(r.out, std::string(update_failure) + expected_difference(s, e))) {
        if (failed.step == RunStep::close || failed.step == RunStep::open)
            return "\"Update FAILURE\" after a failure in the " + std::string(step_name(failed.step));
        // An undisturbed read-back sees the EEPROM as it is.
        if (failed.step < RunStep::read_back && equals(e, s.file_block))
            return "\"Update FAILURE\" although the EEPROM holds the file";
        return judge_eeprom(s, failed, RunStep::read_back, e);
    }
    RunStep step{};
    if (!ended_in(s, r.out, &step))
        return "the output does not end with a closing line: \"" + lines_of(r.out).back() + "\"";
    if (step != failed.step)
        return "the run failed in the " + std::string(step_name(step)) + " step, not in the " +
               step_name(failed.step) + " step of the failed call";
    return judge_eeprom(s, failed, step, e);
}

} // namespace

std::string judge_failed_run(const UpdateSetup &setup, const ModelCall &failed, const InProcessResult &run)
{
    return judge_failed_call(setup, failed, run, FailedRunRules<UpdateSetup>{judge_step_ended, judge_went_on});
}
