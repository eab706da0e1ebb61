/*
 * Makes one EDID file out of another, or out of a new block, wholly in memory until the save.
 * run_edit parses the changes, fills the before blocks, copies them to after, and applies the
 * changes and then the checksums to the copy alone. Keeping both sets lets the report at the end
 * list what changed. Every refusal comes before or from the save, so the outcome is printed only
 * for a file that was kept.
 */
#include "run/edit_mode.h"

#include <cstdio>

#include "edid/decode.h"
#include "edid/differences.h"
#include "edid/rules.h"
#include "edid/set_fields.h"
#include "run/device_backup.h"
#include "run/edit_new_block.h"
#include "run/file_block.h"
#include "words/printable_text.h"

namespace {

// Every --set word read, no field twice. Returns 0, or 1 after a line.
int read_changes(const RunOptions *options, EditChange (&changes)[max_sets])
{
    // Indexed by field, not by position, so a repeat is caught wherever it stands among the words.
    bool seen[edit_field_count] = {};
    for (int i = 0; i < options->set_count; ++i) {
        if (parse_edit_change(options->sets[i], &changes[i]) != 0)
            return 1;
        if (seen[changes[i].field]) {
            std::printf("Error in --set %s - the field is set twice\n", options->sets[i]);
            return 1;
        }
        seen[changes[i].field] = true;
    }
    return 0;
}

bool drops_extensions(const EditChange (&changes)[max_sets], int count)
{
    for (int i = 0; i < count; ++i) {
        if (changes[i].field == edit_extensions)
            return true;
    }
    return false;
}

// IN as -c reads a file, with the extension block its byte 126 announces,
// unless the edit drops it.
int load_input(const RunOptions *options, bool base_only, EdidBlocks *blocks)
{
    // A fresh set of options carries only the input name and the extension choice to the loader,
    // so no other option of the run affects how IN is read.
    RunOptions reading{};
    reading.file_name = options->edit_in;
    reading.extension = !base_only;
    return load_file_blocks(&reading, blocks);
}

// The last byte of each block is replaced so that its 128 bytes sum to 0 modulo 256: if the first
// 127 sum to 1000, which leaves 232, the byte becomes 24.
void recompute_checksums(EdidBlocks *blocks)
{
    for (int k = 0; k < blocks->count; ++k)
        blocks->block[k].entries[edid_block_length - 1] = static_cast<std::int32_t>(
            edid_checksum_byte(&blocks->block[k]));
}

// `dropped` is the number of extension blocks IN's byte 126 announced, when
// the edit dropped them.
void print_outcome(const RunOptions *options, const EdidBlocks *before, const EdidBlocks *after,
                   unsigned dropped, bool made)
{
    char out_name[printable_text_capacity];
    printable_text(options->edit_out, out_name);
    // A new block has no bytes of before to list; it always sets a timing.
    const int changed = made ? 0 : print_changes(before, after);
    if (dropped == 1)
        std::printf("the extension block was dropped: %s holds the base block alone\n", out_name);
    else if (dropped > 1)
        std::printf("%u extension blocks were dropped: %s holds the base block alone\n", dropped, out_name);
    // Without --set only the checksums can differ between before and after. A new block never gets
    // here, since make_new_block demands a timing.
    if (options->set_count == 0) {
        if (changed == 0)
            std::printf("no byte changed: the checksums held\n");
        else
            std::printf("only the checksum was recomputed: a checksum fixed this way blesses whatever "
                        "byte was damaged, so check the other bytes (-d) before writing the file\n");
    }
    if (options->decode) {
        print_blocks_decode(out_name, after);
        return;
    }
    for (int k = 0; k < after->count; ++k)
        print_block_verdict(out_name, k, &after->block[k]);
}

} // namespace

int run_edit(const RunOptions *options, EdidBlocks *in, EdidBlocks *out)
{
    EditChange changes[max_sets];
    if (read_changes(options, changes) != 0)
        return 1;
    EdidBlocks &before = *in;
    // The blocks belong to the caller and are cleared first, because make_new_block leaves them
    // untouched when it returns 0.
    before = EdidBlocks{};
    // Three results: -1 is a refusal already explained, 1 means before holds a new block, and 0
    // means IN is a file still to be loaded.
    const int made = make_new_block(options->edit_in, changes, options->set_count, &before);
    if (made < 0)
        return 1;
    if (check_new_edid_name(options->edit_out, "--edit") != 0)
        return 1;
    if (made == 0 && load_input(options, drops_extensions(changes, options->set_count), &before) != 0)
        return 1;
    EdidBlocks &after = *out;
    after = before;
    // Changes are applied in command-line order, and a failure here leaves no file, as nothing has
    // been saved yet.
    for (int i = 0; i < options->set_count; ++i) {
        if (apply_edit_change(&changes[i], &after) != 0)
            return 1;
    }
    // Must follow the last change, as any later edit of a block would make its checksum stale.
    recompute_checksums(&after);
    if (save_new_edid_file(options->edit_out, &after, "the blocks made") != 0)
        return 1;
    // Taken from before, whose byte 126 is still the one IN came with; after has had the changes
    // applied.
    const unsigned dropped = drops_extensions(changes, options->set_count) ? edid_extension_count(&before) : 0;
    print_mode_notes(made != 0, changes, options->set_count);
    print_outcome(options, &before, &after, dropped, made != 0);
    return 0;
}
