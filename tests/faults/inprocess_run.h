// Runs the whole program (ddcedid_run) inside this process on a virtual
// display set up from JSON, capturing what it prints. Standard output and
// standard error of the process are redirected for as long as an
// InProcessRunner lives, so a process that uses one should be a child made
// for the purpose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct InProcessResult {
    int status = -1;
    std::string out;
    std::string err;
    std::optional<std::vector<std::uint8_t>> eeprom; // port 0 after the run
    std::string display_fault;                       // the description was refused
};

class InProcessRunner {
public:
    InProcessRunner();
    ~InProcessRunner();
    InProcessRunner(const InProcessRunner &) = delete;
    InProcessRunner &operator=(const InProcessRunner &) = delete;

    // Loads the display from `display_json` and runs the program with args
    // (argument 0 included), as main() would.
    InProcessResult run(std::string_view display_json, const std::vector<std::string> &args);

private:
    int out_fd_;
    int err_fd_;
    int saved_out_;
    int saved_err_;
};
