#include "file_block.h"

#include <cstdio>

#include "block_report.h"
#include "edid_commands.h"
#include "edid_file.h"

namespace {

int load(const RunOptions *options, EdidBlock *file, EdidFileReport *report)
{
    switch (edid_load_file(options->file_name, file, report)) {
    case edid_file_ok:
        return 0;
    case edid_file_short:
        // Writing or comparing a block that no file fully held would be a lie.
        std::printf("Error reading filename %s - only %li of 128 EDID bytes found\n",
                    options->file_name, report->tokens_read);
        return 1;
    case edid_file_cannot_open:
        break;
    }
    std::printf("Error opening filename %s\n", options->file_name);
    return 1;
}

unsigned checksum_sum(const EdidBlock *file)
{
    unsigned sum = 0;
    for (int i = 0; i < edid_block_length; ++i)
        sum += static_cast<unsigned>(file->entries[i]) & 0xFFu;
    return sum & 0xFFu;
}

} // namespace

int load_file_block(const RunOptions *options, EdidBlock *file)
{
    EdidFileReport report{};
    return load(options, file, &report);
}

int load_update_block(const RunOptions *options, EdidBlock *file)
{
    EdidFileReport report{};
    if (load(options, file, &report) != 0)
        return 1;
    const char *name = options->file_name;
    if (report.first_bad_token >= 0) {
        std::printf("Error reading filename %s - the token at index %ld is not a hexadecimal byte\n",
                    name, report.first_bad_token);
        return 1;
    }
    if (options->force)
        return 0;
    if (!holds_edid_header(file)) {
        std::printf("Error reading filename %s - bytes 0 to 7 are not the EDID header "
                    "(--force writes it anyway)\n", name);
        return 1;
    }
    const unsigned sum = checksum_sum(file);
    if (sum != 0) {
        std::printf("Error reading filename %s - checksum error: the bytes add up to %02Xh, not "
                    "00h (--force writes it anyway)\n", name, sum);
        return 1;
    }
    return 0;
}
