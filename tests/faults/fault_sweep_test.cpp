// Whole runs on the virtual display, once for every serial control call of
// the run with that one call failing: an update of a differing block, a
// patch, and a plain read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "builtin_edid.h"
#include "update_fault_rules.h"
#include "inprocess_run.h"
#include "parallel_sweep.h"
#include "patch_fault_rules.h"
#include "program_text.h"
#include "run_checks.h"
#include "scratch_dir.h"
#include "update_call_model.h"

namespace fs = std::filesystem;

namespace {

// A good EDID in the file; the EEPROM holds a block that differs from it
// at every offset, so that each offset shows whether it was written.
UpdateSetup differing_setup()
{
    UpdateSetup setup{};
    std::copy(builtin_edid(0).begin(), builtin_edid(0).end(), setup.file_block.begin());
    for (std::size_t i = 0; i < 128; ++i)
        setup.old_block[i] = static_cast<std::uint8_t>(setup.file_block[i] ^ 0xA5);
    return setup;
}

std::string display_json(const EdidBytes &eeprom, std::uint64_t fail_call, const std::string &log)
{
    std::string json = R"({"clock": "virtual", "fail_call": )" + std::to_string(fail_call);
    if (!log.empty())
        json += R"(, "call_log": ")" + log + "\"";
    return json + R"(, "outputs": [{"port": 0, "eeprom": ")" + hex_text(eeprom) + "\"}]}";
}

struct LoggedCall {
    std::uint16_t bx;
    std::uint16_t dx;
};

// The calls of a call log, and after how many calls each 50 ms wait came.
struct LoggedCalls {
    std::vector<LoggedCall> calls;
    std::vector<std::size_t> pauses;
};

LoggedCalls read_call_log(const std::string &path)
{
    LoggedCalls log;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        unsigned ax = 0, bx = 0, cx = 0, dx = 0;
        if (std::sscanf(line.c_str(), "call AX=%4x BX=%4x CX=%4x DX=%4x", &ax, &bx, &cx, &dx) == 4)
            log.calls.push_back({static_cast<std::uint16_t>(bx), static_cast<std::uint16_t>(dx)});
        else if (line == "wait 50")
            log.pauses.push_back(log.calls.size());
    }
    return log;
}

// Where the model moves from one step (or one written byte) to the next.
std::vector<std::size_t> step_ends(const std::vector<ModelCall> &model)
{
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i < model.size(); ++i) {
        if (model[i].step != model[i - 1].step || model[i].offset != model[i - 1].offset)
            ends.push_back(i);
    }
    return ends;
}

// The call counts of the steps: open 4 calls, a read 5,922, each byte
// written 119, and a read-back of 5,922 when there is one.
std::vector<std::size_t> step_ends_by_arithmetic(std::size_t bytes_written, bool read_back)
{
    std::vector<std::size_t> ends = {4, 4 + 5922};
    for (std::size_t i = 1; i <= bytes_written; ++i)
        ends.push_back(4 + 5922 + 119 * i);
    if (read_back)
        ends.push_back(ends.back() + 5922);
    return ends;
}

class FailingCall : public ::testing::Test {
protected:
    static inline UpdateSetup update{};
    static inline PatchSetup patch{};
    static inline std::string dir;

    static void SetUpTestSuite()
    {
        update = differing_setup();
        patch = patch_setup(update.old_block);
        dir = make_scratch_dir("faults");
        std::ofstream(dir + "/good.txt") << hex_text(update.file_block) << "\n";
    }

    static void TearDownTestSuite() { fs::remove_all(dir); }

    static std::vector<std::string> update_args() { return {"ddcedid-sim", "-f", dir + "/good.txt"}; }
    static std::vector<std::string> patch_args() { return {"ddcedid-sim", "-p"}; }

    // A run without failures, logged; its calls must be the model's.
    static InProcessResult logged_run(const std::vector<std::string> &args,
                                      const std::vector<ModelCall> &model);

    // Runs `args` failing each call from 1 to `calls` in turn; `judge`
    // returns what is wrong with a run, or "".
    template <typename Judge>
    static void sweep(const std::vector<std::string> &args, std::uint64_t calls, Judge judge);
};

InProcessResult FailingCall::logged_run(const std::vector<std::string> &args,
                                        const std::vector<ModelCall> &model)
{
    const std::string log_path = dir + "/calls.txt";
    InProcessResult r;
    {
        InProcessRunner runner;
        r = runner.run(display_json(update.old_block, 0, log_path), args);
    }
    const LoggedCalls log = read_call_log(log_path);
    EXPECT_EQ(log.calls.size(), model.size());
    for (std::size_t i = 0; i < std::min(model.size(), log.calls.size()); ++i) {
        EXPECT_EQ(log.calls[i].bx, model[i].subfunction) << "call " << i + 1;
        if (model[i].level >= 0) {
            EXPECT_EQ(log.calls[i].dx, model[i].level) << "call " << i + 1;
        }
        if (::testing::Test::HasFailure())
            break;
    }
    // The 50 ms pauses: after the open, after the read, after each byte
    // written and after a read-back.
    EXPECT_EQ(log.pauses, step_ends(model));
    return r;
}

template <typename Judge>
void FailingCall::sweep(const std::vector<std::string> &args, std::uint64_t calls, Judge judge)
{
    std::optional<InProcessRunner> runner;
    const auto job = [&](std::uint64_t k) {
        if (!runner)
            runner.emplace();
        return judge(k, runner->run(display_json(update.old_block, k, ""), args));
    };
    SweepOptions options;
    options.workers = std::max(1u, std::thread::hardware_concurrency());
    const std::vector<PositionFault> faults = sweep_positions(1, calls, options, job);
    for (std::size_t i = 0; i < std::min<std::size_t>(faults.size(), 30); ++i)
        ADD_FAILURE() << "call " << faults[i].position << ": " << faults[i].what;
    EXPECT_TRUE(faults.empty()) << faults.size() << " positions broke a rule";
}

std::string where(const ModelCall &call)
{
    std::string text = step_name(call.step);
    if (call.offset >= 0)
        text += " offset " + std::to_string(call.offset);
    char subfunction[16];
    std::snprintf(subfunction, sizeof subfunction, ", %02Xh", call.subfunction);
    return "(" + text + subfunction + ") ";
}

TEST_F(FailingCall, TheUpdateModelIsTheProgramsCalls)
{
    const std::vector<ModelCall> model = model_update_calls(update.file_block);
    EXPECT_EQ(step_ends(model), step_ends_by_arithmetic(128, true));
    EXPECT_EQ(model.size(), step_ends(model).back() + 3);
    const InProcessResult r = logged_run(update_args(), model);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, usage_text() + device_dump(update.old_block) + file_dump(update.file_block) +
                         update_successful);
    EXPECT_TRUE(r.eeprom && equals(*r.eeprom, update.file_block));
}

TEST_F(FailingCall, TheUpdateKeepsTheRulesWhicheverCallFails)
{
    const std::vector<ModelCall> model = model_update_calls(update.file_block);
    sweep(update_args(), model.size(), [&](std::uint64_t k, const InProcessResult &r) {
        const std::string fault = judge_failed_run(update, model[k - 1], r);
        return fault.empty() ? fault : where(model[k - 1]) + fault;
    });
}

TEST_F(FailingCall, ThePatchModelIsTheProgramsCalls)
{
    const std::vector<ModelCall> model = model_patch_calls();
    EXPECT_EQ(step_ends(model), step_ends_by_arithmetic(8, true));
    EXPECT_EQ(model.size(), step_ends(model).back() + 3);
    const InProcessResult r = logged_run(patch_args(), model);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, usage_text() + device_dump(update.old_block));
    EXPECT_TRUE(r.eeprom && equals(*r.eeprom, patch.patched_block));
}

TEST_F(FailingCall, ThePatchKeepsTheRulesWhicheverCallFails)
{
    const std::vector<ModelCall> model = model_patch_calls();
    sweep(patch_args(), model.size(), [&](std::uint64_t k, const InProcessResult &r) {
        const std::string fault = judge_failed_patch(patch, model[k - 1], r);
        return fault.empty() ? fault : where(model[k - 1]) + fault;
    });
}

// A run without -f or -p leaves the EEPROM as it was, whichever call fails,
// and fails unless the failed call is one of the close.
TEST_F(FailingCall, AReadNeverWritesTheEeprom)
{
    constexpr std::uint64_t close_begins = 4 + 5922 + 1;
    sweep({"ddcedid-sim"}, 4 + 5922 + 3, [&](std::uint64_t k, const InProcessResult &r) {
        if (k < close_begins && r.status != 1)
            return "exit status " + std::to_string(r.status) + " after a failed call";
        if (r.eeprom && equals(*r.eeprom, update.old_block))
            return std::string();
        std::string changed;
        for (std::size_t i = 0; r.eeprom && i < 128; ++i) {
            if ((*r.eeprom)[i] != update.old_block[i])
                changed += " " + std::to_string(i);
        }
        return "status " + std::to_string(r.status) + ", offsets changed:" + changed;
    });
}

} // namespace
