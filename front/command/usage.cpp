/*
 * Prints two separate texts: a fixed usage block, and a help made mostly from the option table.
 * print_help writes the synopsis, then one line per table entry that has one, then the lines of
 * print_mode_help. Both the usage block and the synopsis are literals, so a change to the table
 * does not reach them.
 */
#include "command/usage.h"

#include <cstdio>

#include "platform.h"
#include "command/mode_help.h"
#include "command/option_table.h"
#include "edid/set_fields.h"

// One text, printed at once.
void print_usage()
{
    std::printf("\n EDID update utility\n"
                "use: -f <filename>  to specify the text file containing the correct\n"
                "     EDID data for compare and reprogram\n"
                "use: -c <filename>  to specify the text file containing the correct\n"
                "     EDID data for compare ONLY\n"
                "use: -p to automatically update the first 8 bytes of the A0 EDID to 00 FF FF FF "
                "FF FF FF 00\n"
                "use: -m A to specify the output to use, A=0 (default) for VGA, A=1 for DVI\n"
                "use: -q to suppress most output\n"
                " -f -c and -p are mutually exclusive options: use only one of these\n");
}

namespace {

// An option's line among the others: its own, or the platform's.
void print_option_help(const CommandOption &option, const PlatformTexts *texts)
{
    const char *line = option.help_from == help_platform_list   ? texts->list_help
                       : option.help_from == help_platform_help ? texts->help_help
                                                                : option.help;
    // An entry with no line is skipped whole, without a blank line: -? has none because --help
    // stands for both, and --override has only a more_help line.
    if (line == nullptr)
        return;
    std::printf("%s", line);
    // The --set text ends in "change ", so the field names must follow on the same line; that is
    // why the newline is printed separately.
    if (option.value == value_set)
        print_edit_field_names(false, " or ");
    std::printf("\n");
}

} // namespace

void print_help(const char *program)
{
    std::printf("usage: %s [-q] [-d] [-m N] [-s FILE] [-e] [--fast] [-f FILE | -c FILE | -p]\n"
                "       %s [-d] --edit IN OUT [--set FIELD=VALUE]...\n"
                "       %s -l | --help | --version\n"
                "Reads the EDID block of a display's EEPROM, checks it and writes it.\n"
                "Only one of -f, -c and -p may be given.\n",
                program, program, program);
    const PlatformTexts *texts = platform_texts();
    for (int k = 0; k < command_option_count; ++k)
        print_option_help(command_options[k], texts);
    print_mode_help();
}
