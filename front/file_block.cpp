#include "file_block.h"

#include <cstdio>

#include "block_report.h"
#include "edid_file.h"
#include "edid_rules.h"
#include "platform.h"

namespace {

int print_short(const char *name, long found, int wanted)
{
    // Writing or comparing a block that no file fully held would be a lie.
    std::printf("Error reading filename %s - only %li of %d EDID bytes found\n", name, found,
                wanted);
    return 1;
}

// With -e the file's byte 126 says how many of its blocks take part.
int count_blocks(const RunOptions *options, const std::int32_t *entries, EdidBlocks *file)
{
    file->count = 1;
    if (!options->extension)
        return 0;
    const int announced = edid_announced_count(entries[edid_extension_count_index], "filename ",
                                               options->file_name);
    file->count = announced < 0 ? 0 : announced;
    return announced < 0 ? 1 : 0;
}

int print_not_blocks(const char *name, long length)
{
    if (length < 0)
        std::printf("Error reading filename %s - a binary EDID file holds whole blocks of 128 "
                    "bytes, and this one more than %ld\n", name, edid_binary_file_limit);
    else
        std::printf("Error reading filename %s - a binary EDID file holds whole blocks of 128 "
                    "bytes, and this one %ld\n", name, length);
    return 1;
}

// A word among the first `count` that is not a byte: the file is no EDID
// file, and reading on would shift or invent bytes.
int check_words(const char *name, const EdidFileReport *report, long count)
{
    if (report->first_bad_token < 0 || report->first_bad_token >= count)
        return 0;
    std::printf("Error reading filename %s - the token at index %ld is not a hexadecimal byte\n",
                name, report->first_bad_token);
    return 1;
}

int load(const RunOptions *options, EdidBlocks *file, EdidFileReport *report)
{
    std::int32_t entries[edid_max_blocks * edid_block_length] = {};
    const int wanted = options->extension ? edid_max_blocks * edid_block_length : edid_block_length;
    const EdidFileStatus status = edid_load_any_file(options->file_name, entries, wanted, report);
    if (status == edid_file_cannot_open) {
        std::printf("Error opening filename %s\n", options->file_name);
        return 1;
    }
    if (status == edid_file_not_blocks)
        return print_not_blocks(options->file_name, report->file_length);
    if (check_words(options->file_name, report, edid_block_length) != 0)
        return 1;
    if (report->tokens_read < edid_block_length)
        return print_short(options->file_name, report->tokens_read, edid_block_length);
    if (count_blocks(options, entries, file) != 0)
        return 1;
    if (report->tokens_read < edid_entry_count(file))
        return print_short(options->file_name, report->tokens_read, edid_entry_count(file));
    // Words after the blocks that take part are not the file's EDID.
    if (check_words(options->file_name, report, edid_entry_count(file)) != 0)
        return 1;
    for (int i = 0; i < edid_entry_count(file); ++i)
        file->block[i / edid_block_length].entries[i % edid_block_length] = entries[i];
    return 0;
}

int check_checksums(const char *name, const EdidBlocks *file)
{
    const unsigned sum = edid_block_sum(&file->block[0]);
    if (sum != 0) {
        std::printf("Error reading filename %s - checksum error: the bytes add up to %02Xh, not "
                    "00h (--force writes it anyway)\n", name, sum);
        return 1;
    }
    const unsigned extension_sum = file->count > 1 ? edid_block_sum(&file->block[1]) : 0;
    if (extension_sum != 0) {
        std::printf("Error reading filename %s - checksum error in the extension block: the "
                    "bytes add up to %02Xh, not 00h (--force writes it anyway)\n",
                    name, extension_sum);
        return 1;
    }
    return 0;
}

} // namespace

int load_file_blocks(const RunOptions *options, EdidBlocks *file)
{
    EdidFileReport report{};
    return load(options, file, &report);
}

int load_update_blocks(const RunOptions *options, EdidBlocks *file)
{
    EdidFileReport report{};
    if (load(options, file, &report) != 0)
        return 1;
    const char *name = options->file_name;
    // Blocks from the third on are never written (the update checks that
    // the display holds them already), so only the first two are checked.
    if (options->force)
        return 0;
    if (!edid_holds_header(&file->block[0])) {
        std::printf("Error reading filename %s - bytes 0 to 7 are not the EDID header "
                    "(--force writes it anyway)\n", name);
        return 1;
    }
    return check_checksums(name, file);
}
