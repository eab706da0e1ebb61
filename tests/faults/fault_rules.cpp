/*
 * Decides whether a run in which one serial control call failed still kept the rules of an update,
 * and returns the first broken rule as text, or an empty string. judge_failed_run checks what
 * holds wherever the call failed, then goes by the effect of the failure. If it ends the step,
 * judge_step_ended demands one exact output; otherwise judge_went_on works out from the closing
 * line how the run ended. Both compare the EEPROM with the old block and the file's. The general
 * checks must come first, because the later functions use the EEPROM and the last output line
 * without testing that they exist.
 */
#include "fault_rules.h"

#include <algorithm>
#include <array>

#include "program_text.h"

namespace {

// Every message the bus operations print where a call fails.
bool is_bus_message(const std::string &line)
{
    // These are matched at the start of a line, the two below as whole lines with their leading
    // blank. Closing lines such as "Failure to open DDC channel" do not count as bus messages.
    static const std::array<std::string, 3> prefixes = {
        "failure attempting to ", "fatal error on request for capabilities",
        "SDA read error"};
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string &p) { return line.rfind(p, 0) == 0; }) ||
           line == " monitor number requested is not available" ||
           line == " incorrect read/write capabilities reported";
}

// A final line feed adds no empty line: "a\nb\n" gives "a" and "b". Empty text gives no lines at
// all, so back() on the result needs text that is not empty.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::string::size_type begin = 0;
    while (begin < text.size()) {
        const std::string::size_type end = text.find('\n', begin);
        if (end == std::string::npos) {
            lines.push_back(text.substr(begin));
            break;
        }
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

bool ends_with(const std::string &text, const std::string &tail)
{
    // Without the size test the subtraction would wrap round for a text shorter than the tail, and
    // compare would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool starts_with(const std::string &text, const std::string &head)
{
    return text.compare(0, head.size(), head) == 0;
}

// The offsets below `offset` hold the file's bytes, those above the old
// ones, and `offset` itself either.
bool written_up_to(const UpdateSetup &s, const std::vector<std::uint8_t> &e, int offset)
{
    // With offset 40, bytes 0 to 39 must be the file's and 41 to 127 the old ones. Byte 40 was
    // being written when the call failed, so it may have arrived or not.
    for (int i = 0; i < 128; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const bool as_file = e[u] == s.file_block[u];
        const bool as_old = e[u] == s.old_block[u];
        if ((i < offset && !as_file) || (i > offset && !as_old) || (i == offset && !as_file && !as_old))
            return false;
    }
    return true;
}

bool equals(const std::vector<std::uint8_t> &e, const EdidBytes &block)
{
    // The form with four iterators compares the lengths too, so an EEPROM longer than the block is
    // not equal to it.
    return std::equal(block.begin(), block.end(), e.begin(), e.end());
}

// What a run must print when the failed call ends its step.
std::string failure_output(const UpdateSetup &s, const ModelCall &failed)
{
    std::string out = usage_text();
    // Both dumps are printed before the write begins, so a failure in an earlier step shows
    // neither. The comparison needs the values of RunStep to stand in the order of the run.
    if (failed.step >= RunStep::write)
        out += device_dump(s.old_block) + file_dump(s.file_block);
    return out + failed.message + step_summary(failed.step);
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
    if (step == RunStep::write && !written_up_to(s, e, failed.offset))
        return "the EEPROM is not the file's bytes below offset " + std::to_string(failed.offset) +
               " and the old ones above it";
    // `step` is where the run ended, failed.step where the call failed. A failure during the write
    // may have spoiled a byte that the read-back then reports, so the whole file is demanded only
    // if the failure came after the write.
    if (step >= RunStep::read_back && failed.step >= RunStep::read_back && !equals(e, s.file_block))
        return "the EEPROM does not hold the file after a complete write";
    return {};
}

std::string judge_messages(const ModelCall &failed, const std::vector<std::string> &lines)
{
    std::vector<std::string> bus;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(bus), is_bus_message);
    // The message ends with a line feed and the collected lines do not, so its last character is
    // cut off before comparing.
    const std::string expected = failed.message.empty() ? "" : failed.message.substr(0, failed.message.size() - 1);
    if (expected.empty() && !bus.empty())
        return "a bus message \"" + bus.front() + "\" for a failure that prints none";
    if (!expected.empty() && (bus.size() != 1 || bus.front() != expected))
        return "not exactly the one bus message \"" + expected + "\"";
    return {};
}

// A checked call failed: the step ends at once with its messages.
std::string judge_step_ended(const UpdateSetup &s, const ModelCall &failed, const InProcessResult &r)
{
    if (r.status != 1)
        return "exit status " + std::to_string(r.status) + " after a checked call failed";
    if (r.out != failure_output(s, failed))
        return "output is not the " + std::string(step_name(failed.step)) +
               " step's failure: it ends \"" + lines_of(r.out).back() + "\"";
    return judge_eeprom(s, failed, failed.step, *r.eeprom);
}

// The step in which a run ended, from its output's last lines.
bool ended_in(const UpdateSetup &s, const std::string &out, RunStep *step)
{
    // The first read and the read-back end with the same summary. The file's dump is printed
    // between the two, so finding it in the output means the read-back.
    const std::string read_summary = step_summary(RunStep::first_read);
    if (ends_with(out, step_summary(RunStep::open)))
        *step = RunStep::open;
    else if (ends_with(out, step_summary(RunStep::write)))
        *step = RunStep::write;
    else if (ends_with(out, read_summary))
        *step = out.find(file_dump(s.file_block)) != std::string::npos ? RunStep::read_back
                                                                      : RunStep::first_read;
    else
        return false;
    return true;
}

// An unchecked call failed, or a sample that merges into a byte: the run
// goes on and may still succeed, or fail in the step of the failure.
std::string judge_went_on(const UpdateSetup &s, const ModelCall &failed, const InProcessResult &r)
{
    const std::vector<std::uint8_t> &e = *r.eeprom;
    if (failed.step >= RunStep::write && !starts_with(r.out, usage_text() + device_dump(s.old_block) + file_dump(s.file_block)))
        return "the output before the failure is not the usage text and both blocks";
    if (ends_with(r.out, update_successful)) {
        if (r.status != 0)
            return "\"Update successful\" with exit status " + std::to_string(r.status);
        if (!equals(e, s.file_block))
            return "\"Update successful\" claimed, but the EEPROM does not hold the file";
        // By the time of the close the result has been printed, so the output must equal that of a
        // run without failures.
        if (failed.step == RunStep::close && r.out != success_output(s))
            return "a failure while closing changed the output";
        return {};
    }
    if (r.status != 1)
        return "exit status " + std::to_string(r.status) + " without \"Update successful\"";
    if (ends_with(r.out, update_failure)) {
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

std::string judge_failed_run(const UpdateSetup &setup, const ModelCall &failed,
                             const InProcessResult &run)
{
    if (!run.display_fault.empty())
        return "the display description was refused: " + run.display_fault;
    if (run.status != 0 && run.status != 1)
        return "exit status " + std::to_string(run.status);
    if (!run.err.empty())
        return "standard error is not empty: " + run.err;
    // written_up_to indexes bytes 0 to 127 unchecked, so a shorter EEPROM has to be turned away
    // here.
    if (!run.eeprom || run.eeprom->size() < 128)
        return "no EEPROM behind port 0 after the run";
    if (run.out.empty() || run.out.back() != '\n')
        return "the output does not end with a line feed";
    std::string fault = judge_messages(failed, lines_of(run.out));
    if (!fault.empty())
        return fault;
    if (failed.effect == FailureEffect::ends_step)
        return judge_step_ended(setup, failed, run);
    return judge_went_on(setup, failed, run);
}
