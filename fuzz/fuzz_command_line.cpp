// The whole program on any command line, with the virtual display behind it
// on the virtual clock. The input is the argument list, arguments separated
// by NUL bytes. It runs in a scratch folder that holds a few EDID text files
// (good.txt, other.txt, short.txt, minus.txt, shifted.txt) for -f and -c to
// name, and a binary one (good.bin). Whatever the arguments, an EEPROM ends
// up as it was or holding the whole block of a file that -f may write. A
// backup that -s made is removed after its run; a command line whose -s
// names a file outside the scratch folder is not run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "builtin_edid.h"
#include "console.h"
#include "run/run.h"
#include "virtual_display.h"

namespace {

constexpr std::size_t max_arguments = 64;

std::string hex_text(const EdidImage &block, int change_at)
{
    std::string text;
    char token[4];
    for (std::size_t i = 0; i < block.size(); ++i) {
        const int value = static_cast<int>(i) == change_at ? block[i] ^ 0x01 : block[i];
        std::snprintf(token, sizeof token, "%02X ", value);
        text += token;
    }
    return text;
}

std::string scratch_folder;

void remove_scratch_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratch_folder, ignored);
}

void make_scratch_folder()
{
    char name[] = "/tmp/ddcedid_fuzz_XXXXXX";
    if (mkdtemp(name) == nullptr || chdir(name) != 0)
        std::abort();
    scratch_folder = name;
    std::atexit(remove_scratch_folder);
    const std::string good = hex_text(builtin_edid(0), -1);
    std::ofstream("good.txt") << good;
    std::ofstream("other.txt") << hex_text(builtin_edid(0), 5);
    std::ofstream("short.txt") << good.substr(0, 90);
    std::ofstream("minus.txt") << "-1" << good.substr(2);
    std::ofstream("shifted.txt") << " " << good;
    const EdidImage &block = builtin_edid(0);
    std::ofstream("good.bin", std::ios::binary)
        .write(reinterpret_cast<const char *>(block.data()), static_cast<std::streamsize>(block.size()));
}

const char *const scratch_files[] = {"good.txt",  "other.txt",   "short.txt",
                                     "minus.txt", "shifted.txt", "good.bin"};

// The backups a run made: anything in the folder but the files above.
void remove_backups()
{
    for (const auto &entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (std::find(std::begin(scratch_files), std::end(scratch_files), name) == std::end(scratch_files)) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

// A -s value with a folder in it could name a file anywhere.
bool saves_outside(const std::vector<std::string> &args)
{
    for (std::size_t i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "-s" && args[i + 1].find('/') != std::string::npos)
            return true;
    }
    return false;
}

// The blocks an EEPROM may hold after a run: its own, the built-in block of
// output 0 (good.txt) and, with --force, the one whose checksum is off
// (other.txt). Never the leniently read minus.txt or shifted.txt.
bool may_hold(std::uint16_t port, const std::vector<std::uint8_t> &eeprom, bool update)
{
    const EdidImage &own = builtin_edid(port);
    if (std::equal(own.begin(), own.end(), eeprom.begin()))
        return true;
    if (!update)
        return false;
    EdidImage other = builtin_edid(0);
    other[5] ^= 0x01;
    const EdidImage &good = builtin_edid(0);
    return std::equal(good.begin(), good.end(), eeprom.begin()) ||
           std::equal(other.begin(), other.end(), eeprom.begin());
}

// Argument 0 and then the input's pieces between NUL bytes (none for an
// empty input).
std::vector<std::string> split_arguments(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> args = {"ddcedid-sim"};
    if (size == 0)
        return args;
    args.emplace_back();
    for (std::size_t i = 0; i < size && args.size() <= max_arguments; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    return args;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    make_scratch_folder();
    // What the program prints is not looked at; libFuzzer reports on stderr.
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> args = split_arguments(data, size);
    if (saves_outside(args))
        return 0;
    std::string fault;
    if (virtual_display::load_json(R"({"clock": "virtual"})", &fault) != 0)
        std::abort();
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const ParsedCommandLine line = read_command_line(static_cast<int>(args.size()), argv.data());
    const int status = ddcedid_run(&line);
    const bool update = std::find(args.begin(), args.end(), "-f") != args.end();
    for (const std::uint16_t port : {std::uint16_t{0}, std::uint16_t{1}}) {
        const auto eeprom = virtual_display::eeprom(port);
        if (!eeprom || !may_hold(port, *eeprom, update))
            std::abort();
    }
    virtual_display::finish();
    remove_backups();
    std::fflush(stdout);
    console_release_interrupts();
    if (status != 0 && status != 1)
        std::abort();
    return 0;
}
