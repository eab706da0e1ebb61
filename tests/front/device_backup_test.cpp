// A backup is proven by reading it back through the file reader: anything
// but the blocks read, whole and alone, is no backup.
#include <gtest/gtest.h>

#include <string>

#include "run/device_backup.h"
#include "run/dump_and_compare.h"
#include "scratch_dir.h"

namespace {

// Fills the blocks with a pattern that shows misplaced data. Steps of 7 modulo 256 repeat no value
// within 256 entries, and each entry of the second block differs from the same one in the first by
// 128: entry 1 is 7 in block 0 and 135 in block 1.
EdidBlocks counting_blocks(int count)
{
    EdidBlocks blocks{};
    blocks.count = count;
    for (int k = 0; k < count; ++k) {
        for (int i = 0; i < edid_block_length; ++i)
            blocks.block[k].entries[i] = (k * 128 + i * 7) & 0xFF;
    }
    return blocks;
}

std::string text_of(const EdidBlocks &blocks)
{
    char text[edid_text_capacity];
    const int length = edid_text_body(&blocks, text);
    // Uses the returned length, so the result does not depend on a terminator in the buffer.
    return std::string(text, static_cast<std::size_t>(length));
}

std::string bytes_of(const EdidBlocks &blocks)
{
    std::string bytes;
    for (int i = 0; i < edid_entry_count(&blocks); ++i)
        bytes += static_cast<char>(edid_entry(&blocks, i));
    return bytes;
}

TEST(DeviceBackup, OnlyTheWholeBlocksReadBackAreABackup)
{
    ScratchDir scratch{"backup"};
    // With two blocks, half the text is roughly the first block alone, which catches a check that
    // stops after one block.
    for (int count : {1, 2}) {
        const EdidBlocks device = counting_blocks(count);
        const std::string text = text_of(device);
        const std::string bytes = bytes_of(device);
        std::string changed = text;
        // Swaps one character for a different hex digit: F, or E where F already stands. The
        // length stays the same, so only comparing the contents can find it.
        changed[3 * 5] = changed[3 * 5] == 'F' ? 'E' : 'F';
        const std::pair<std::string, bool> texts[] = {
            {text, true},
            {"", false},                              // a full disk kept nothing
            {text.substr(0, text.size() / 2), false}, // or half of it
            {changed, false},
            {text + "00\n", false}, // a word after the blocks
        };
        for (const auto &[body, kept] : texts) {
            scratch.write("backup.txt", body);
            EXPECT_EQ(backup_reads_back(scratch.file("backup.txt").c_str(), &device), kept)
                << count << " blocks, " << body.size() << " bytes of text";
        }
        // The right bytes followed by 128 zeros must fail, so a matching beginning is not enough;
        // zeros of the right length must fail, so neither is the size.
        const std::pair<std::string, bool> binaries[] = {
            {bytes, true},
            {bytes.substr(0, 100), false},
            {bytes + std::string(128, '\0'), false},
            {std::string(bytes.size(), '\0'), false},
        };
        for (const auto &[body, kept] : binaries) {
            scratch.write("BACKUP.BIN", body);
            EXPECT_EQ(backup_reads_back(scratch.file("BACKUP.BIN").c_str(), &device), kept)
                << count << " blocks, " << body.size() << " bytes";
        }
    }
}

} // namespace
