// The virtual display's description loader on any text: every refusal is
// one line; a description it accepts is then used for a quiet read, when it
// asks for the virtual clock and for no call log or trace (which would write
// files).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "console.h"
#include "display_loader.h"
#include "run/run.h"
#include "virtual_display.h"

namespace {

bool runnable(const DisplayConfig &config)
{
    return config.clock == SimClock::Kind::simulated && config.call_log_path.empty() &&
           config.trace_path.empty();
}

// A refusal is one line that nothing in it can break or use to drive the
// terminal: no C0 control character, no DEL, no UTF-8 C1 control.
bool one_line(const std::string &fault)
{
    for (std::size_t i = 0; i < fault.size(); ++i) {
        const auto byte = static_cast<unsigned char>(fault[i]);
        const auto next = i + 1 < fault.size() ? static_cast<unsigned char>(fault[i + 1]) : 0u;
        if (byte < 0x20 || byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F))
            return false;
    }
    return true;
}

void quiet_read()
{
    char program[] = "ddcedid-sim";
    char quiet[] = "-q";
    char *argv[] = {program, quiet, nullptr};
    const ParsedCommandLine line = read_command_line(2, argv);
    const int status = ddcedid_run(&line);
    virtual_display::finish();
    std::fflush(stdout);
    console_release_interrupts();
    if (status != 0 && status != 1)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    LoadedDisplay loaded;
    const std::string fault = parse_display_description(text, "/nonexistent", loaded);
    if (!one_line(fault))
        std::abort();
    if (!fault.empty() || !runnable(loaded.config))
        return 0;
    std::string install_fault;
    if (virtual_display::load_json(text, &install_fault, "/nonexistent") != 0)
        std::abort();
    quiet_read();
    return 0;
}
