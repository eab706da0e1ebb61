/*
 * Checks an EDID file in full, packs it into bytes and hands it to the platform for one output, or
 * asks for a reset instead. Loading fills the static blocks, the checks run on those, and the byte
 * array is filled only once all pass. A refused file therefore ends the run before the platform
 * call.
 */
#include "run/kernel_override.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "edid/rules.h"
#include "platform.h"
#include "run/file_block.h"

namespace {

// Kept out of the stack, as the run's blocks are.
EdidBlocks override_blocks;
std::uint8_t override_bytes[edid_max_blocks * edid_block_length];

// FILE with every block its byte 126 announces, each with a good checksum,
// the base block with the header: a kernel given less would use it anyway.
int load_whole_edid(const char *name, std::size_t *length)
{
    RunOptions reading{};
    reading.file_name = name;
    reading.extension = true;
    if (load_file_blocks(&reading, &override_blocks) != 0)
        return 1;
    // load_file_blocks checks neither header nor checksums, and load_update_blocks would sum the
    // first two blocks only.
    if (!edid_holds_header(&override_blocks.block[0])) {
        std::printf("Error in --override %s - bytes 0 to 7 are not the EDID header: the kernel is "
                    "given a whole, valid EDID only\n",
                    name);
        return 1;
    }
    for (int k = 0; k < override_blocks.count; ++k) {
        if (edid_block_sum(&override_blocks.block[k]) != 0) {
            std::printf("Error in --override %s - block %d's checksum does not hold: the kernel is "
                        "given a whole, valid EDID only\n",
                        name, k);
            return 1;
        }
    }
    *length = static_cast<std::size_t>(edid_entry_count(&override_blocks));
    // Entries are wider than a byte, so they are packed one by one: two blocks give 256 bytes.
    for (std::size_t i = 0; i < *length; ++i)
        override_bytes[i] = static_cast<std::uint8_t>(edid_entry(&override_blocks, static_cast<int>(i)) & 0xFF);
    return 0;
}

} // namespace

int run_override(const RunOptions *options)
{
    // Only the exact word counts, so a file of that name needs a path, as in ./reset.
    const bool reset = std::strcmp(options->override_file, "reset") == 0;
    std::size_t length = 0;
    if (!reset && load_whole_edid(options->override_file, &length) != 0)
        return 1;
    // A reset passes null with length 0.
    const int status = platform_override_edid(options->output, reset ? nullptr : override_bytes, length,
                                              options->override_file);
    if (status == platform_no_override) {
        std::printf("option --override gives an EDID to a Linux kernel's display connector: this "
                    "system has none\n");
        return 1;
    }
    return status == 0 ? 0 : 1;
}
