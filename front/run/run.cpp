#include "run/run.h"

#include <cstdio>

#include "command/command_line.h"
#include "command/usage.h"
#include "edid/decode.h"
#include "platform.h"
#include "run/device_backup.h"
#include "run/device_blocks.h"
#include "run/dump_and_compare.h"
#include "run/edit_mode.h"
#include "run/file_block.h"
#include "run/kernel_override.h"
#include "run/modes.h"
#include "run/output_list.h"
#include "sci_bus.h"

namespace {

// The run's blocks, a whole EDID each: the device's and its file's. Kept
// out of the stack, which a small system has little of.
EdidBlocks run_device;
EdidBlocks run_file;

// The blocks are zero when the program starts; only a later run in the same
// process (the tests make many) clears them again, so that a run does not
// write the whole of them (and touch every page) before it begins.
void clear_run_blocks()
{
    static bool used = false;
    if (used) {
        run_device = EdidBlocks{};
        run_file = EdidBlocks{};
    }
    used = true;
}

int run_mode(const RunOptions *options, EdidBlocks *device, EdidBlocks *file)
{
    if ((options->update || options->compare) && device_part_wraps(device)) {
        std::printf("the display's EEPROM holds 128 bytes: offsets 80h to FFh repeat 00h to 7Fh\n");
        return 1;
    }
    if (options->update)
        return run_update_mode(options, device, file);
    if (options->compare)
        return run_compare_mode(options, device, file);
    if (options->patch)
        return run_patch_mode(options, &device->block[0]);
    std::printf("no input file specified - no update check performed\n");
    return 0;
}

// The compare and update modes read their file before the display is
// touched: a file that is no EDID ends the run with the channel never
// opened, a FIFO or a slow drive keeps nothing waiting, and with -e the
// file's byte 126 says how much of the device takes part. A loaded file
// prints nothing; the modes show it where they always do.
int load_file_first(const RunOptions *options, EdidBlocks *file)
{
    if (options->update)
        return load_update_blocks(options, file);
    if (options->compare)
        return load_file_blocks(options, file);
    return 0;
}

// A word the program does not take would leave the run doing something
// else than the user meant: nothing is touched.
int refuse_command_line(const ParsedCommandLine *line)
{
    if (!line->options.quiet)
        print_usage();
    print_command_line_problem(line->status, line->problem);
    return 1;
}

} // namespace

int ddcedid_answer_information(const ParsedCommandLine *line)
{
    if (line->options.help) {
        print_help(line->program);
        return 0;
    }
    if (line->options.version) {
        std::printf("%s %s\n", line->program, DDCEDID_VERSION);
        return 0;
    }
    // An edit makes a file from a file: no display is looked at, not even
    // to refuse its command line.
    if (line->options.edit_in != nullptr) {
        if (line->status != command_line_ok)
            return refuse_command_line(line);
        clear_run_blocks();
        return run_edit(&line->options, &run_device, &run_file);
    }
    // An override goes to the kernel, not to the display: its bus is not
    // opened either.
    if (line->options.override_file != nullptr)
        return line->status == command_line_ok ? run_override(&line->options) : refuse_command_line(line);
    return -1;
}

int ddcedid_run(const ParsedCommandLine *line)
{
    const RunOptions &options = line->options;
    if (options.list && line->status == command_line_ok)
        return list_outputs();
    if (line->status != command_line_ok)
        return refuse_command_line(line);
    if (!options.quiet)
        print_usage();
    // Nothing is read from a display whose backup could not be kept.
    if (options.save_name != nullptr && check_backup_name(&options) != 0)
        return 1;

    clear_run_blocks();
    EdidBlocks &device = run_device;
    EdidBlocks &file = run_file;
    if (load_file_first(&options, &file) != 0)
        return 1;

    // On a fast bus the line operations follow one another: the backend
    // would skip each wait between them.
    ddc_pace_lines(!(options.fast && platform_fast_bus() == 0));
    if (options.bus >= 0 && platform_name_bus(static_cast<unsigned>(options.bus)) != 0) {
        std::printf("option --bus names a Linux I2C bus: this system has none\n");
        return 1;
    }

    if (ddc_open_channel(options.output) != 0) {
        std::printf("Failure to open DDC channel\n");
        return 1;
    }
    wait_ms(50);
    if (read_device_blocks(&options, &file, &device) != 0)
        return 1;
    wait_ms(50);
    show_device_blocks(&options, &device);
    if (options.decode)
        print_blocks_decode("device", &device, true);
    if (options.save_name != nullptr && save_device_backup(options.save_name, &device) != 0)
        return 1;
    if (run_mode(&options, &device, &file) != 0)
        return 1;
    ddc_close_channel();
    return 0;
}
