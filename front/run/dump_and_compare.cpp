/*
 * Turns blocks into text and compares them entry by entry. The dump and any caller that saves text
 * share edid_text_body, so what is shown and what is stored have the same form.
 */
#include "run/dump_and_compare.h"

#include <cstdio>

#include "edid/decode.h"

namespace {

void print_entries(const EdidBlocks *blocks)
{
    char text[edid_text_capacity];
    edid_text_body(blocks, text);
    std::printf("%s", text);
}

} // namespace

int edid_text_body(const EdidBlocks *blocks, char (&text)[edid_text_capacity])
{
    int length = 0;
    for (int k = 0; k < blocks->count; ++k) {
        for (int i = 0; i < edid_block_length; ++i) {
            // The mask keeps each entry to two digits, so the fixed step of 3 below holds: a block
            // takes 128 * 3 + 1 = 385 characters. An entry of -1 prints as FF, though
            // compare_blocks tells the two apart.
            std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "%02X ",
                          static_cast<unsigned>(blocks->block[k].entries[i]) & 0xFFu);
            length += 3;
        }
        text[length++] = '\n';
    }
    text[length] = '\0';
    return length;
}

void show_device_blocks(const RunOptions *options, const EdidBlocks *device)
{
    if (options->quiet)
        return;
    std::printf("\nEDID read from device:\n");
    print_entries(device);
}

BlockComparison compare_blocks(const EdidBlocks *device, const EdidBlocks *file)
{
    BlockComparison result{false, 0};
    // The file's count sets the range, so the device must hold at least as many blocks.
    for (int i = 0; i < edid_entry_count(file); ++i) {
        // Only the first difference is kept; first_mismatch means nothing while mismatch is false,
        // as 0 is also a valid offset.
        if (edid_entry(file, i) != edid_entry(device, i) && !result.mismatch) {
            result.mismatch = true;
            result.first_mismatch = i;
        }
    }
    return result;
}

BlockComparison show_and_compare(const RunOptions *options, const EdidBlocks *device, const EdidBlocks *file)
{
    if (!options->quiet) {
        std::printf("\nEDID read from file:\n");
        print_entries(file);
    }
    if (options->decode)
        print_blocks_decode("file", file);
    return compare_blocks(device, file);
}
