// The EDID file readers on any bytes, text alone and text or binary with
// room for the extension block: a file held in memory and opened by name
// through /proc/self/fd.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "edid/file_reader.h"

namespace {

int memory_file = -1;
std::string memory_file_name;

void fill_memory_file(const std::uint8_t *data, std::size_t size)
{
    if (ftruncate(memory_file, 0) != 0 || pwrite(memory_file, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
}

bool is_text_byte(int c)
{
    return c == 0 || std::isxdigit(c) != 0 || std::isspace(c) != 0;
}

// Whether a file can be taken for text in UTF-16 or UTF-32: a byte order
// mark, or a NUL byte among its first two.
bool may_be_wide(const std::uint8_t *data, std::size_t size)
{
    return size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF) ||
                         data[0] == 0x00 || data[1] == 0x00);
}

// Up to 256 entries; a binary file's (first byte 00h) are its bytes.
void check_any_file(const std::uint8_t *data, std::size_t size)
{
    EdidBlock blocks[2] = {};
    EdidFileReport report{-1, -2, -3};
    const EdidFileStatus status = edid_load_any_file(memory_file_name.c_str(), blocks, 256, &report);
    if (status == edid_file_cannot_open)
        std::abort();
    // Text in a wide encoding or among NUL bytes is refused before anything is read.
    if (status == edid_file_utf16 || status == edid_file_utf32) {
        if (!may_be_wide(data, size))
            std::abort();
        return;
    }
    if (status == edid_file_nul_text) {
        bool digits = false;
        for (std::size_t i = 0; i < size; ++i) {
            if (!is_text_byte(data[i]))
                std::abort();
            digits = digits || std::isxdigit(data[i]) != 0;
        }
        if (size == 0 || data[0] != 0x00 || !digits)
            std::abort();
        return;
    }
    const long found = report.tokens_read;
    // A word that is not a byte is one of those read, or one after all 256.
    if (report.first_bad_token < -1 || found < 0 || found > 256 ||
        (report.first_bad_token >= found && found != 256))
        std::abort();
    const bool binary = size > 0 && data[0] == 0x00;
    // Only a binary file can be something other than whole blocks.
    const bool whole_blocks = size <= 128 || size % 128 == 0;
    if ((status == edid_file_not_blocks) != (binary && !whole_blocks))
        std::abort();
    if (status != edid_file_not_blocks && (status == edid_file_ok) != (found == 256))
        std::abort();
    if (!binary)
        return;
    if (report.first_bad_token != -1 || static_cast<std::size_t>(found) != (size < 256 ? size : 256))
        std::abort();
    if (report.file_length != static_cast<long>(size))
        std::abort();
    for (long i = 0; i < found; ++i) {
        if (blocks[i / 128].entries[i % 128] != data[i])
            std::abort();
    }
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
    EdidFileReport report{-1, -2, -3};
    const EdidFileStatus status = edid_load_file(memory_file_name.c_str(), &block, &report);
    const long tokens = report.tokens_read;
    // A bad word is one of those read, one after all 128, or none.
    if (report.first_bad_token < -1 || (report.first_bad_token >= tokens && tokens != 128))
        std::abort();
    // A word is a byte, or no byte and then 0.
    if (status == edid_file_ok) {
        if (tokens != 128)
            std::abort();
        for (std::int32_t entry : block.entries) {
            if (entry < 0 || entry > 255)
                std::abort();
        }
    } else if (status != edid_file_short || tokens < 0 || tokens >= 128) {
        std::abort();
    }
    check_any_file(data, size);
    return 0;
}
