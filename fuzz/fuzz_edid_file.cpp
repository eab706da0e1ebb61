// The EDID text file reader on any bytes: a file held in memory and opened
// by name through /proc/self/fd.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "edid_file.h"

namespace {

int memory_file = -1;
std::string memory_file_name;

void fill_memory_file(const std::uint8_t *data, std::size_t size)
{
    if (ftruncate(memory_file, 0) != 0 || pwrite(memory_file, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    memory_file = memfd_create("edid-text", 0);
    if (memory_file < 0)
        std::abort();
    memory_file_name = "/proc/self/fd/" + std::to_string(memory_file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fill_memory_file(data, size);
    EdidBlock block{};
    EdidFileReport report{-1, -2};
    const EdidFileStatus status = edid_load_file(memory_file_name.c_str(), &block, &report);
    const long tokens = report.tokens_read;
    // A bad token is one of those read, or none.
    if (report.first_bad_token < -1 || report.first_bad_token >= tokens)
        std::abort();
    // Two characters in base 16 give at most FFh and at least -Fh.
    if (status == edid_file_ok) {
        if (tokens != 128)
            std::abort();
        for (std::int32_t entry : block.entries) {
            if (entry < -15 || entry > 255)
                std::abort();
        }
    } else if (status != edid_file_short || tokens < 0 || tokens >= 128) {
        std::abort();
    }
    return 0;
}
