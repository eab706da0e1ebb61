#include "run/file_block.h"

#include <cstdio>

#include "edid/file_reader.h"
#include "edid/rules.h"
#include "platform.h"
#include "run/dump_and_compare.h"
#include "words/printable_text.h"

namespace {

// The start of every refusal of a file that opened; the reason follows.
// Returns 1, the run's status.
int print_refusal(const char *name)
{
    std::printf("Error reading filename %s - ", name);
    return 1;
}

int print_short(const char *name, long found, int wanted)
{
    // Writing or comparing a block that no file fully held would be a lie.
    print_refusal(name);
    std::printf("only %li of %d EDID bytes found\n", found, wanted);
    return 1;
}

// With -e the file's byte 126 says how many of its blocks take part.
int count_blocks(const RunOptions *options, const char *name, EdidBlocks *file)
{
    file->count = 1;
    if (!options->extension)
        return 0;
    const int announced = edid_announced_count(file->block[0].entries[edid_extension_count_index],
                                               "filename ", name);
    file->count = announced < 0 ? 0 : announced;
    return announced < 0 ? 1 : 0;
}

// What a file holds that is no EDID: text in another encoding than ASCII,
// a word that is not a byte (reading on would shift or invent bytes), a
// binary file that is not whole blocks. Returns 0 when it is none of them.
int print_not_edid(const char *name, EdidFileStatus status, const EdidFileReport *report)
{
    static const char *const kinds[] = {"UTF-16 text", "UTF-32 text", "text with NUL bytes"};
    if (status >= edid_file_utf16 && status <= edid_file_nul_text) {
        print_refusal(name);
        std::printf("it is %s: save it as ASCII\n", kinds[status - edid_file_utf16]);
    } else if (status == edid_file_not_blocks) {
        const long length = report->file_length;
        print_refusal(name);
        std::printf("a binary EDID file holds whole blocks of 128 bytes, and this one %s%ld\n",
                    length < 0 ? "more than " : "", length < 0 ? edid_binary_file_limit : length);
    } else if (report->first_bad_token >= 0) {
        // Every word of the file, those after its blocks too.
        print_refusal(name);
        std::printf("the token at index %ld is not a hexadecimal byte\n", report->first_bad_token);
    } else {
        return 0;
    }
    return 1;
}

// Loads straight into the file's blocks (a DOS stack has no room for a
// second copy); they are used only once load returns 0.
int load(const RunOptions *options, const char *name, EdidBlocks *file, EdidFileReport *report)
{
    file->count = 0;
    const int wanted = options->extension ? edid_max_blocks * edid_block_length : edid_block_length;
    const EdidFileStatus status = edid_load_any_file(options->file_name, file->block, wanted, report);
    if (status == edid_file_cannot_open) {
        std::printf("Error opening filename %s\n", name);
        return 1;
    }
    if (print_not_edid(name, status, report) != 0)
        return 1;
    if (report->tokens_read < edid_block_length)
        return print_short(name, report->tokens_read, edid_block_length);
    if (count_blocks(options, name, file) != 0)
        return 1;
    if (report->tokens_read < edid_entry_count(file)) {
        print_short(name, report->tokens_read, edid_entry_count(file));
        file->count = 0;
        return 1;
    }
    return 0;
}

int check_checksums(const char *name, const EdidBlocks *file)
{
    for (int k = 0; k < file->count && k < edid_writable_blocks; ++k) {
        const unsigned sum = edid_block_sum(&file->block[k]);
        if (sum == 0)
            continue;
        print_refusal(name);
        std::printf("checksum error%s: the bytes add up to %02Xh, not 00h (--force writes it "
                    "anyway)\n",
                    k == 0 ? "" : " in the extension block", sum);
        return 1;
    }
    return 0;
}

// Loads the file and, for an update without --force, refuses the blocks to
// be written (the first two at most) when they are not clean EDID blocks.
// The file's name is shown escaped.
int load_checked(const RunOptions *options, EdidBlocks *file, bool update)
{
    char name[printable_text_capacity];
    printable_text(options->file_name, name);
    EdidFileReport report{};
    if (load(options, name, file, &report) != 0)
        return 1;
    if (!update)
        return 0;
    // Blocks from the third on are never written (the update checks that
    // the display holds them already), so only the first two are checked.
    if (options->force)
        return 0;
    if (!edid_holds_header(&file->block[0])) {
        print_refusal(name);
        std::printf("bytes 0 to 7 are not the EDID header (--force writes it anyway)\n");
        return 1;
    }
    return check_checksums(name, file);
}

} // namespace

int load_file_blocks(const RunOptions *options, EdidBlocks *file)
{
    return load_checked(options, file, false);
}

int load_update_blocks(const RunOptions *options, EdidBlocks *file)
{
    return load_checked(options, file, true);
}
