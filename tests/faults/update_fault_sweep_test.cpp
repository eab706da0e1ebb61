// An update of a differing block on the virtual display, run once for every
// serial control call of it with that one call failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "builtin_edid.h"
#include "fault_rules.h"
#include "inprocess_run.h"
#include "parallel_sweep.h"
#include "program_text.h"
#include "update_call_model.h"

namespace fs = std::filesystem;

namespace {

std::string hex_text(const EdidBytes &block)
{
    std::string text;
    char token[4];
    for (std::uint8_t byte : block) {
        std::snprintf(token, sizeof token, "%02X ", byte);
        text += token;
    }
    return text;
}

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

std::string display_json(const UpdateSetup &setup, std::uint64_t fail_call, const std::string &log)
{
    std::string json = R"({"clock": "virtual", "fail_call": )" + std::to_string(fail_call);
    if (!log.empty())
        json += R"(, "call_log": ")" + log + "\"";
    return json + R"(, "outputs": [{"port": 0, "eeprom": ")" + hex_text(setup.old_block) + "\"}]}";
}

struct LoggedCall {
    std::uint16_t bx;
    std::uint16_t dx;
};

// The calls of a call log, and after how many calls each 50 ms wait came.
struct CallLog {
    std::vector<LoggedCall> calls;
    std::vector<std::size_t> pauses;
};

CallLog read_call_log(const std::string &path)
{
    CallLog log;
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

class UpdateFaults : public ::testing::Test {
protected:
    static inline UpdateSetup setup{};
    static inline std::vector<ModelCall> model;
    static inline std::string dir;
    static inline std::vector<std::string> args;

    static void SetUpTestSuite()
    {
        setup = differing_setup();
        model = model_update_calls(setup.file_block);
        char name[] = "/tmp/ddcedid_faults_XXXXXX";
        dir = mkdtemp(name);
        std::ofstream(dir + "/good.txt") << hex_text(setup.file_block) << "\n";
        args = {"ddcedid-sim", "-f", dir + "/good.txt"};
    }

    static void TearDownTestSuite() { fs::remove_all(dir); }
};

// The model of the calls agrees with the program's calls as the call log
// shows them, and with the cost of each element.
TEST_F(UpdateFaults, TheModelOfTheCallsIsTheProgramsCalls)
{
    std::optional<InProcessResult> r;
    {
        InProcessRunner runner;
        r = runner.run(display_json(setup, 0, dir + "/calls.txt"), args);
    }
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->out, usage_text() + device_dump(setup.old_block) + file_dump(setup.file_block) +
                          update_successful);
    EXPECT_TRUE(std::equal(setup.file_block.begin(), setup.file_block.end(), r->eeprom->begin(),
                           r->eeprom->end()));

    const CallLog log = read_call_log(dir + "/calls.txt");
    ASSERT_EQ(log.calls.size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(log.calls[i].bx, model[i].subfunction) << "call " << i + 1;
        if (model[i].level >= 0) {
            ASSERT_EQ(log.calls[i].dx, model[i].level) << "call " << i + 1;
        }
    }

    // The 50 ms pauses: after the open, after the read, after each byte
    // written and after the read-back.
    std::vector<std::size_t> step_ends;
    for (std::size_t i = 1; i < model.size(); ++i) {
        if (model[i].step != model[i - 1].step || model[i].offset != model[i - 1].offset)
            step_ends.push_back(i);
    }
    EXPECT_EQ(log.pauses, step_ends);
    // Open 4 calls, a read 5,922, each byte written 119, close 3.
    std::vector<std::size_t> arithmetic = {4, 4 + 5922};
    for (int offset = 1; offset <= 128; ++offset)
        arithmetic.push_back(4 + 5922 + 119 * static_cast<std::size_t>(offset));
    arithmetic.push_back(arithmetic.back() + 5922);
    EXPECT_EQ(step_ends, arithmetic);
    EXPECT_EQ(model.size(), arithmetic.back() + 3);
}

TEST_F(UpdateFaults, WhicheverCallFailsTheRunKeepsTheRules)
{
    std::optional<InProcessRunner> runner;
    const auto job = [&](std::uint64_t k) {
        if (!runner)
            runner.emplace();
        const InProcessResult r = runner->run(display_json(setup, k, ""), args);
        return judge_failed_run(setup, model[k - 1], r);
    };
    SweepOptions options;
    options.workers = std::max(1u, std::thread::hardware_concurrency());
    const std::vector<PositionFault> faults = sweep_positions(1, model.size(), options, job);
    for (std::size_t i = 0; i < std::min<std::size_t>(faults.size(), 30); ++i) {
        const ModelCall &call = model[faults[i].position - 1];
        ADD_FAILURE() << "call " << faults[i].position << " (" << step_name(call.step)
                      << (call.offset >= 0 ? " offset " + std::to_string(call.offset) : "")
                      << ", subfunction " << std::hex << call.subfunction << std::dec
                      << "): " << faults[i].what;
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " positions broke a rule";
}

} // namespace

namespace {

// A run without -f or -p must leave the EEPROM as it was, whichever call fails.
TEST_F(UpdateFaults, AReadNeverWritesTheEeprom)
{
    const std::vector<std::string> read_args = {"ddcedid-sim"};
    std::optional<InProcessRunner> runner;
    const auto job = [&](std::uint64_t k) -> std::string {
        if (!runner)
            runner.emplace();
        const InProcessResult r = runner->run(display_json(setup, k, ""), read_args);
        if (r.eeprom && std::equal(setup.old_block.begin(), setup.old_block.end(), r.eeprom->begin(),
                                   r.eeprom->end()))
            return {};
        std::string changed;
        for (std::size_t i = 0; r.eeprom && i < 128; ++i) {
            if ((*r.eeprom)[i] != setup.old_block[i])
                changed += " " + std::to_string(i);
        }
        return "status " + std::to_string(r.status) + ", offsets changed:" + changed;
    };
    SweepOptions options;
    options.workers = std::max(1u, std::thread::hardware_concurrency());
    const std::vector<PositionFault> faults = sweep_positions(1, 4 + 5922 + 3, options, job);
    for (std::size_t i = 0; i < std::min<std::size_t>(faults.size(), 30); ++i)
        ADD_FAILURE() << "call " << faults[i].position << ": " << faults[i].what;
}

} // namespace
