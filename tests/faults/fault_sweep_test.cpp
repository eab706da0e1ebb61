// Whole runs on the virtual display, once for every serial control call of
// the run with that one call failing: an update of a differing block, a
// patch, and a plain read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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

template <class Bytes>
std::string display_json(const Bytes &eeprom, std::uint64_t fail_call, const std::string &log)
{
    std::string json = R"({"clock": "virtual", "fail_call": )" + std::to_string(fail_call);
    if (!log.empty())
        json += R"(, "call_log": ")" + log + "\"";
    return json + R"(, "outputs": [{"port": 0, "eeprom": ")" + hex_text(eeprom) + "\"}]}";
}

using Eeprom = std::vector<std::uint8_t>;

// The serial control calls of one block's read: a priming transaction and
// the block transaction.
constexpr std::uint64_t block_calls = 5922;

// Sets byte 127 of the block that begins at `first` so that its 128 bytes
// add up to 0 modulo 256.
void fix_checksum(Eeprom &bytes, std::size_t first)
{
    unsigned sum = 0;
    for (std::size_t i = first; i < first + 127; ++i)
        sum += bytes[i];
    bytes[first + 127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

// A 256-byte EDID for -e: the built-in block announcing one extension, and
// an extension block; the EEPROM holds other bytes at every offset.
struct ExtensionSetup {
    Eeprom file;
    Eeprom old_eeprom;
};

ExtensionSetup extension_setup()
{
    ExtensionSetup setup;
    setup.file.assign(builtin_edid(0).begin(), builtin_edid(0).end());
    setup.file[126] = 1;
    fix_checksum(setup.file, 0);
    setup.file.push_back(0x02); // a CTA-861 extension tag
    setup.file.push_back(0x03);
    for (std::size_t i = 130; i < 256; ++i)
        setup.file.push_back(static_cast<std::uint8_t>(i * 3));
    fix_checksum(setup.file, 128);
    for (const std::uint8_t byte : setup.file)
        setup.old_eeprom.push_back(static_cast<std::uint8_t>(byte ^ 0xA5));
    return setup;
}

// The serial control calls a call log holds.
std::uint64_t calls_logged(const std::string &path)
{
    std::ifstream in(path);
    std::uint64_t calls = 0;
    for (std::string line; std::getline(in, line);)
        calls += line.rfind("call ", 0) == 0 ? 1 : 0;
    return calls;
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
    std::vector<std::size_t> ends = {5, 5 + 5922};
    for (std::size_t i = 1; i <= bytes_written; ++i)
        ends.push_back(5 + 5922 + 119 * i);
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
        update.file_name = dir + "/good.txt";
        std::ofstream(update.file_name) << hex_text(update.file_block) << "\n";
    }

    static void TearDownTestSuite() { fs::remove_all(dir); }

    static std::vector<std::string> update_args() { return {"ddcedid-sim", "-f", update.file_name}; }
    static std::vector<std::string> patch_args() { return {"ddcedid-sim", "-p"}; }

    // A run without failures, logged; its calls must be the model's.
    static InProcessResult logged_run(const std::vector<std::string> &args,
                                      const std::vector<ModelCall> &model);

    // Runs `args` failing each call from 1 to `calls` in turn; `judge`
    // returns what is wrong with a run, or "".
    template <typename Judge>
    static void sweep(const std::vector<std::string> &args, std::uint64_t calls, Judge judge)
    {
        sweep_on(update.old_block, args, calls, judge);
    }

    // The same on a display whose EEPROM holds `eeprom`.
    template <typename Bytes, typename Judge>
    static void sweep_on(const Bytes &eeprom, const std::vector<std::string> &args, std::uint64_t calls,
                         Judge judge);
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

template <typename Bytes, typename Judge>
void FailingCall::sweep_on(const Bytes &eeprom, const std::vector<std::string> &args, std::uint64_t calls,
                           Judge judge)
{
    std::optional<InProcessRunner> runner;
    const auto job = [&](std::uint64_t k) {
        if (!runner)
            runner.emplace();
        return judge(k, runner->run(display_json(eeprom, k, ""), args));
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
    EXPECT_EQ(r.out,
              usage_text() + device_dump(update.old_block) + file_dump(update.file_block) + update_successful);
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
    constexpr std::uint64_t close_begins = 5 + 5922 + 1;
    sweep({"ddcedid-sim"}, 5 + 5922 + 3, [&](std::uint64_t k, const InProcessResult &r) {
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

// The last line an -e update of two blocks must print when call k fails:
// in the write, how many of the 256 bytes had gone in; in the read-back,
// that both blocks were written unverified; "" elsewhere.
std::string extension_failure_tail(std::uint64_t k, const std::string &file_name)
{
    constexpr std::uint64_t write_begins = 5 + 2 * block_calls + 1;
    constexpr std::uint64_t read_back_begins = write_begins + 256 * 119;
    constexpr std::uint64_t close_begins = read_back_begins + 2 * block_calls;
    if (k >= write_begins && k < read_back_begins)
        return written_bytes_line(static_cast<int>((k - write_begins) / 119), 256);
    if (k >= read_back_begins && k < close_begins)
        return std::string(read_failed_message) + unverified_write_line(2, "-e -c " + file_name);
    return "";
}

// An update of a base block and its extension (-e): whichever call fails,
// every offset holds its old byte or the file's, the run fails unless the
// failed call is one of the close, and a success leaves the file's 256 bytes.
// A failed write says how many bytes went in, a failed read-back that the
// blocks were written.
TEST_F(FailingCall, AnExtensionUpdateWritesOnlyTheFilesBytes)
{
    const ExtensionSetup setup = extension_setup();
    std::ofstream(dir + "/both.txt") << hex_text(setup.file) << "\n";
    const std::vector<std::string> args = {"ddcedid-sim", "-e", "-f", dir + "/both.txt"};
    std::uint64_t calls = 0;
    {
        const std::string log_path = dir + "/extension-calls.txt";
        InProcessRunner runner;
        const InProcessResult r = runner.run(display_json(setup.old_eeprom, 0, log_path), args);
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_TRUE(r.eeprom && *r.eeprom == setup.file);
        calls = calls_logged(log_path);
    }
    // Open, two blocks read, 256 bytes written, two blocks read back, close.
    ASSERT_EQ(calls, 5 + 2 * 5922 + 256 * 119 + 2 * 5922 + 3);
    const std::uint64_t close_begins = calls - 2;
    sweep_on(setup.old_eeprom, args, calls, [&](std::uint64_t k, const InProcessResult &r) {
        if (!r.eeprom || r.eeprom->size() != setup.file.size())
            return std::string("no 256-byte EEPROM after the run");
        for (std::size_t i = 0; i < setup.file.size(); ++i) {
            const std::uint8_t byte = (*r.eeprom)[i];
            if (byte != setup.file[i] && byte != setup.old_eeprom[i])
                return "offset " + std::to_string(i) + " holds a byte the file did not hold";
        }
        if (k < close_begins && r.status != 1)
            return "exit status " + std::to_string(r.status) + " after a failed call";
        if (r.status == 0 && *r.eeprom != setup.file)
            return std::string("status 0 with the update not whole");
        const std::string tail = extension_failure_tail(k, dir + "/both.txt");
        if (!ends_with(r.out, tail))
            return "the output ends \"" + lines_of(r.out).back() + "\", not \"" + tail + "\"";
        return std::string();
    });
}

// Runs `-q -s NAME` after `options` on a display holding `eeprom`, with each
// call in turn failing (each position its own backup name): a failed call up
// to `read_ends` must fail the run and leave no backup, a later one (in the
// close) must leave the backup `kept`; the EEPROM never changes.
void sweep_backups(const std::string &folder, const Eeprom &eeprom, const std::vector<std::string> &options,
                   std::uint64_t read_ends, const std::string &kept)
{
    fs::create_directories(folder);
    const auto name = [&](std::uint64_t k) { return folder + "/b" + std::to_string(k) + ".txt"; };
    std::optional<InProcessRunner> runner;
    const auto job = [&](std::uint64_t k) -> std::string {
        if (!runner)
            runner.emplace();
        std::vector<std::string> args = {"ddcedid-sim", "-q"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"-s", name(k)});
        const InProcessResult r = runner->run(display_json(eeprom, k, ""), args);
        std::ifstream in(name(k), std::ios::binary);
        const bool saved = in.good();
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (k <= read_ends && (saved || r.status != 1))
            return "status " + std::to_string(r.status) + (saved ? ", a backup of a failed read" : "");
        if (k > read_ends && (!saved || text != kept))
            return std::string(saved ? "a backup that is not the blocks read" : "no backup of a whole read");
        if (r.eeprom && *r.eeprom != eeprom)
            return std::string("the EEPROM changed");
        return std::string();
    };
    SweepOptions sweep_options;
    sweep_options.workers = std::max(1u, std::thread::hardware_concurrency());
    const std::vector<PositionFault> faults = sweep_positions(1, read_ends + 3, sweep_options, job);
    for (std::size_t i = 0; i < std::min<std::size_t>(faults.size(), 30); ++i)
        ADD_FAILURE() << "call " << faults[i].position << ": " << faults[i].what;
    EXPECT_TRUE(faults.empty()) << faults.size() << " positions broke a rule";
}

// A backup (-s) is kept only from a whole read: whichever call fails, the
// file is there only when the read had ended, and then holds the dump line.
// The old block is damaged, so its byte 126 is not believed: the block at
// 80h is read too (a 128-byte part gives the base block again, which the
// backup leaves out), then the base block a second time.
TEST_F(FailingCall, ABackupHoldsTheWholeBlockOrIsNotThere)
{
    const Eeprom eeprom(update.old_block.begin(), update.old_block.end());
    sweep_backups(dir + "/backups", eeprom, {}, 5 + 3 * block_calls, hex_text(update.old_block) + "\n");
}

// A read through the segment pointer: a three-block EDID on a 512-byte part,
// read with -e and backed up, each block twice. Whichever call fails before
// the close, the run fails, no backup is left, and the EEPROM is as it was;
// a backup is only ever the three blocks.
TEST_F(FailingCall, ASegmentReadKeepsTheRules)
{
    Eeprom eeprom(builtin_edid(0).begin(), builtin_edid(0).end());
    eeprom[126] = 2;
    fix_checksum(eeprom, 0);
    for (int i = 0; i < 384; ++i)
        eeprom.push_back(static_cast<std::uint8_t>(i < 256 ? i * 3 + 1 : 0xFF));
    fix_checksum(eeprom, 128);
    fix_checksum(eeprom, 256);
    std::string whole;
    for (int k = 0; k < 3; ++k)
        whole += hex_text(Eeprom(eeprom.begin() + 128 * k, eeprom.begin() + 128 * (k + 1))) + "\n";
    constexpr std::uint64_t segment_calls = 2 * (4 + 37 + 37); // START, 60h, segment; twice
    constexpr std::uint64_t pass = 3 * block_calls + segment_calls;
    sweep_backups(dir + "/segment-backups", eeprom, {"-e"}, 5 + 2 * pass, whole);
}

} // namespace
