#include <cstdio>
#include <cstring>

#include "console.h"
#include "edid/decode.h"
#include "edid/differences.h"
#include "edid/rules.h"
#include "edid_commands.h"
#include "platform.h"
#include "run/bus_write_guard.h"
#include "run/device_blocks.h"
#include "run/dump_and_compare.h"
#include "run/file_block.h"
#include "run/modes.h"
#include "words/printable_text.h"

namespace {

// Bytes of the current update whose write transaction has ended, as the
// write command reports them: the offset written plus one, which counts the
// base block's bytes too once the extension block at 80h is being written.
int update_bytes_written = 0;

void show_block_progress(int bytes_written)
{
    update_bytes_written = bytes_written;
    console_show_progress(update_bytes_written, edid_block_length);
}

void show_two_blocks_progress(int bytes_written)
{
    update_bytes_written = bytes_written;
    console_show_progress(update_bytes_written, 2 * edid_block_length);
}

void show_header_progress(int bytes_written)
{
    console_show_progress(bytes_written, edid_header_length);
}

// Every block that takes part, base block first: all their bytes, whether
// or not they differ. From the first byte written on, an interrupt would
// leave a half-written EEPROM: hold it until the run has ended.
int write_blocks(const EdidBlocks *file)
{
    console_hold_interrupts();
    update_bytes_written = 0;
    int status = 0;
    if (file->count == 1) {
        status = edid_write_command(&file->block[0], show_block_progress);
    } else {
        status = edid_write_command(&file->block[0], show_two_blocks_progress);
        if (status == 0)
            status = edid_write_block_at(&file->block[1], edid_extension_offset, show_two_blocks_progress);
    }
    console_clear_progress();
    return status;
}

// The bytes an update of the file writes: its first two blocks at most.
int written_entry_count(const EdidBlocks *file)
{
    return file->count > 1 ? edid_writable_blocks * edid_block_length : edid_block_length;
}

// What a failed write left on the display: the bytes whose transaction
// had ended. A part stores a byte at the STOP of its transaction, which the
// failed one did not complete.
void print_write_failure(const EdidBlocks *file)
{
    std::printf("\nEDID write failed\n");
    if (update_bytes_written == 0) {
        std::printf("no byte was written: the display holds what it held before\n");
        return;
    }
    std::printf("%d of %d bytes were written: the display now holds part of the file\n", update_bytes_written,
                written_entry_count(file));
}

// " --bus N" or " -m N": the words that select the run's output again.
void print_output_words(const RunOptions *options)
{
    if (options->bus >= 0)
        std::printf(" --bus %ld", static_cast<long>(options->bus));
    else if (options->output != 0)
        std::printf(" -m %ld", static_cast<long>(options->output));
}

// After a whole write whose read-back failed: the display most likely holds
// the file, and a compare of the same output proves it.
void print_unverified_write(const RunOptions *options, const EdidBlocks *file)
{
    char name[printable_text_capacity];
    std::printf("the %s written but could not be read back: %s",
                file->count == 1 ? "block was" : "blocks were", platform_texts()->program);
    print_output_words(options);
    std::printf("%s -c %s checks it\n", options->extension ? " -e" : "",
                printable_text(options->file_name, name));
}

// The same after a whole patch: the decode of the same output judges the header.
void print_unverified_patch(const RunOptions *options)
{
    std::printf("the header was written but could not be read back: %s", platform_texts()->program);
    print_output_words(options);
    std::printf(" -d checks it\n");
}

// What a read-back that differs from the file says about the EEPROM: a part
// that kept every byte is most likely write-protected.
void print_read_back_difference(const std::uint8_t *before, const EdidBlocks *device, const EdidBlocks *file)
{
    std::printf("Update FAILURE\n");
    bool changed = false;
    for (int i = 0; i < edid_entry_count(device); ++i)
        changed = changed || edid_entry(device, i) != before[i];
    if (!changed) {
        std::printf("no byte changed: the EEPROM is probably write-protected\n");
        return;
    }
    int same = 0;
    for (int i = 0; i < edid_entry_count(file); ++i)
        same += edid_entry(device, i) == edid_entry(file, i) ? 1 : 0;
    std::printf("the display now holds %d bytes of the file and %d others\n", same,
                edid_entry_count(file) - same);
}

// The device's blocks read back, as many as the file has: those written
// and those beyond, which must still be the file's.
int read_back(EdidBlocks *device, const EdidBlocks *file)
{
    for (int k = 0; k < file->count; ++k) {
        if (edid_read_block(&device->block[k], k) != 0)
            return 1;
    }
    return 0;
}

// The blocks from the third on are never written: an update of a file that
// holds them goes ahead only when the display holds them already. Returns
// 0, or 1 after one line naming the blocks that differ.
int check_unwritten_blocks(const EdidBlocks *device, const EdidBlocks *file)
{
    const char *separator = "the file differs from the display in block ";
    for (int k = edid_writable_blocks; k < file->count; ++k) {
        if (std::memcmp(&device->block[k], &file->block[k], sizeof(EdidBlock)) != 0) {
            std::printf("%s%d", separator, k);
            separator = ", block ";
        }
    }
    if (separator[0] == 't')
        return 0;
    std::printf(", and %s writes the first 256 bytes only: nothing written\n", platform_texts()->program);
    return 1;
}

const char *blocks_word(unsigned count)
{
    return count == 1 ? "block" : "blocks";
}

// Without -e only the base block takes part: what the display and the file
// announce beyond it is said, so that an EDID is never handled in half
// without a word. d and f: the extension blocks each announces.
void print_left_out(const RunOptions *options, unsigned d, unsigned f, const char *done)
{
    if (options->extension || (d == 0 && f == 0))
        return;
    std::printf("note: only the base block was %s; ", done);
    if (d == f)
        std::printf("the display and the file announce %u extension %s", d, blocks_word(d));
    else if (f == 0)
        std::printf("the display announces %u extension %s", d, blocks_word(d));
    else if (d == 0)
        std::printf("the file announces %u extension %s", f, blocks_word(f));
    else
        std::printf("the display announces %u extension %s and the file %u", d, blocks_word(d), f);
    const bool one = (d == f && d == 1) || d + f == 1;
    std::printf(" (-e takes %s)\n", one ? "it" : "them");
}

// The display's byte 126 counts for nothing when its base block is
// damaged: the note says so in its place, unless neither the display nor
// the file announces a block beyond the base block.
void print_compare_left_out(const RunOptions *options, const EdidBlocks *device, const EdidBlocks *file)
{
    const bool believed = options->extension || !device_base_damaged(device);
    const unsigned announced = edid_extension_count(file);
    print_left_out(options, believed ? edid_extension_count(device) : 0, announced, "compared");
    if (believed || (announced | edid_extension_count(device)) == 0)
        return;
    print_count_not_believed(device);
    std::printf("the file's byte 126 decides what -e takes\n");
}

// Ends an update that wrote, whatever its result: the base block written
// is the file's, so what the file announces beyond it is what was left out.
int end_update(const RunOptions *options, const EdidBlocks *file, int status)
{
    print_left_out(options, 0, edid_extension_count(file), "written");
    return status;
}

} // namespace

int run_update_mode(const RunOptions *options, EdidBlocks *device, EdidBlocks *file)
{
    if (file->count == 0 && load_update_blocks(options, file) != 0)
        return 1;
    const bool mismatch = show_and_compare(options, device, file).mismatch;
    // What is written, or found to need no writing, rests on these reads.
    const int unsteady = device_unsteady_block(device, file->count);
    if (unsteady >= 0) {
        print_unsteady_block(unsteady, "nothing written");
        return 1;
    }
    if (!mismatch) {
        std::printf("Device and file match - no update performed\n");
        print_compare_left_out(options, device, file);
        return 0;
    }
    if (check_bus_write(options, &device->block[0]) != 0 || check_unwritten_blocks(device, file) != 0)
        return 1;
    // What the display held, as bytes: a copy of the blocks themselves
    // would take four times the room on a small system's stack.
    std::uint8_t before[edid_max_blocks * edid_block_length];
    const int kept = edid_entry_count(device) > edid_entry_count(file) ? edid_entry_count(device)
                                                                       : edid_entry_count(file);
    for (int i = 0; i < kept; ++i)
        before[i] = static_cast<std::uint8_t>(edid_entry(device, i));
    if (write_blocks(file) != 0) {
        print_write_failure(file);
        return end_update(options, file, 1);
    }
    // The write's own pause after its last byte is the only wait before this.
    if (read_back(device, file) != 0) {
        print_read_failure();
        print_unverified_write(options, file);
        return end_update(options, file, 1);
    }
    wait_ms(50);
    if (compare_blocks(device, file).mismatch) {
        print_read_back_difference(before, device, file);
        // What the display still holds other than the file.
        if (options->decode)
            print_differences(device, file);
        return end_update(options, file, 1);
    }
    std::printf("Update successful\n");
    // The bytes the update changed.
    if (options->decode)
        print_differences_from_bytes(before, file);
    return end_update(options, file, 0);
}

// The header is read back: a display that protects its EEPROM acknowledges
// every byte and keeps the old ones.
// With -d the block read back is judged: a header restored leaves a
// checksum that may not hold yet.
int run_patch_mode(const RunOptions *options, EdidBlock *device)
{
    if (check_bus_write(options, device) != 0)
        return 1;
    console_hold_interrupts();
    const int status = edid_patch_command(show_header_progress);
    console_clear_progress();
    if (status != 0) {
        std::printf("failure while performing patch edid command\n");
        return 1;
    }
    if (edid_read_command(device) != 0) {
        print_read_failure();
        print_unverified_patch(options);
        return 1;
    }
    wait_ms(50);
    const bool patched = edid_holds_header(device);
    if (!patched)
        std::printf("failure while performing patch edid command\n");
    if (options->decode)
        print_block_verdict("read back", 0, device);
    return patched ? 0 : 1;
}

int run_compare_mode(const RunOptions *options, const EdidBlocks *device, EdidBlocks *file)
{
    if (file->count == 0 && load_file_blocks(options, file) != 0)
        return 1;
    const BlockComparison comparison = show_and_compare(options, device, file);
    if (!comparison.mismatch) {
        std::printf("Device and file match - no error\n");
        print_compare_left_out(options, device, file);
        return 0;
    }
    std::printf("Device - file mismatch ERROR at index %li\n", comparison.first_mismatch);
    if (options->decode)
        print_differences(device, file);
    print_compare_left_out(options, device, file);
    return 1;
}
