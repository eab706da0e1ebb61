/*
 * Takes one command from its arguments to an exit status. The parsed options choose the monitor
 * and the mode, and the device block is read and shown before run_mode hands it, with an empty
 * block for the file, to that mode. Each step needs the one before it, so the first failure ends
 * the run with 1.
 */
#include "run.h"

#include <cstdio>

#include "block_report.h"
#include "command_line.h"
#include "edid_commands.h"
#include "modes.h"
#include "platform.h"
#include "sci_bus.h"
#include "usage.h"

namespace {

int run_mode(const RunOptions *options, EdidBlock *device, EdidBlock *file)
{
    // The tests' order is the precedence: with update and compare both set, only update runs. With
    // no mode chosen the run still counts as a success.
    if (options->update)
        return run_update_mode(options, device, file);
    if (options->compare)
        return run_compare_mode(options, device, file);
    if (options->patch)
        return run_patch_mode();
    std::printf("no input file specified - no update check performed\n");
    return 0;
}

} // namespace

int ddcedid_run(int argc, char **argv)
{
    RunOptions options;
    const char *missing_value = nullptr;
    const int parse_status = parse_command_line(argc, argv, &options, &missing_value);
    if (!options.quiet)
        print_usage();
    if (parse_status != 0) {
        std::printf("option %s needs a value\n", missing_value);
        return 1;
    }

    EdidBlock device{};
    EdidBlock file{};
    ddc_port = 0;
    if (ddc_open_channel(options.monitor) != 0) {
        std::printf("Failure to open DDC channel\n");
        return 1;
    }
    wait_ms(50);
    if (edid_read_command(&device) != 0) {
        std::printf("failure while performing read edid command, check device attached\n");
        return 1;
    }
    wait_ms(50);
    show_device_block(&options, &device);
    if (run_mode(&options, &device, &file) != 0)
        return 1;
    ddc_close_channel();
    return 0;
}
