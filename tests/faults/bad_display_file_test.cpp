// Display description files that the fuzzers found mishandled: each must
// stop ddcedid-sim before any bus call with one line on standard error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "program_runner.h"
#include "scratch_dir.h"

namespace {

struct BadFile {
    const char *name;
    const char *text;
};

// Numbers beyond the range of a double make the JSON parser itself fail
// with an error other than a syntax error.
const BadFile bad_files[] = {
    {"huge number", R"({"call_us": 1e400})"},
    {"huge negative number", R"({"fail_call": -1e400})"},
    {"huge number deep inside", R"({"outputs": [{"port": 0, "write_cycle_ms": 2e999}]})"},
};

TEST(BadDisplayFile, StopsWithOneLineOnStandardError)
{
    const std::string name = make_scratch_dir("bad_display");
    ASSERT_NE(name, "");
    const std::string path = name + "/display.json";
    for (const BadFile &bad : bad_files) {
        std::ofstream(path) << bad.text;
        const ProgramResult r = run_program({DDCEDID_SIM_PATH, {}, {{"DDCEDID_DISPLAY", path}}, ""});
        const std::string head = "ddcedid-sim: display file " + path + ": ";
        EXPECT_EQ(r.status, 1) << bad.name;
        EXPECT_EQ(r.signal, 0) << bad.name;
        EXPECT_EQ(r.out, "") << bad.name;
        EXPECT_EQ(r.err.rfind(head, 0), 0u) << bad.name << ": " << r.err;
        EXPECT_TRUE(r.err.size() > head.size() + 1 && r.err.find('\n') == r.err.size() - 1)
            << bad.name << ": " << r.err;
    }
    std::filesystem::remove_all(name);
}

} // namespace
