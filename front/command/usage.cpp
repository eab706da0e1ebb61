#include "command/usage.h"

#include <cstdio>

#include "platform.h"
#include "command/mode_help.h"

void print_usage()
{
    std::printf("\n EDID update utility\n");
    std::printf("use: -f <filename>  to specify the text file containing the correct\n");
    std::printf("     EDID data for compare and reprogram\n");
    std::printf("use: -c <filename>  to specify the text file containing the correct\n");
    std::printf("     EDID data for compare ONLY\n");
    std::printf("use: -p to automatically update the first 8 bytes of the A0 EDID to 00 FF FF FF "
                "FF FF FF 00\n");
    std::printf("use: -m A to specify the output to use, A=0 (default) for VGA, A=1 for DVI\n");
    std::printf("use: -q to suppress most output\n");
    std::printf(" -f -c and -p are mutually exclusive options: use only one of these\n");
}

void print_help(const char *program)
{
    const PlatformTexts *texts = platform_texts();
    const char *const lines[] = {
        "  -f FILE     write FILE to the display when they differ, then read it back",
        "  -c FILE     compare the display's EDID with FILE only",
        "  -p          write the EDID header 00 FF FF FF FF FF FF 00 to bytes 0 to 7",
        "  -m N        use output N (0, the default, is the first; -l lists them)",
        "  --bus N     use the display bus /dev/i2c-N in place of -m (Linux only)",
        "  -q          print only result and failure lines",
        "  -s FILE     first save every block the display announces to the new file FILE (.bin: as bytes)",
        "  -e          take every extension block byte 126 announces too",
        texts->list_help,
        "  -d          judge and decode each block shown; -c and -f list every byte that differs",
        "  --edit IN OUT  make the new EDID file OUT from IN with checksums recomputed, touching no display",
        "  --set FIELD=VALUE  with --edit, change header, serial, serial-text, name, vendor, product, week, year or extensions",
        "  --force     write a file whose header or checksum is wrong",
        "  --fast      skip the waits that only pace the lines, where the adapter allows",
        texts->help_help,
        "  --version   print the version",
    };
    std::printf("usage: %s [-q] [-d] [-m N] [-s FILE] [-e] [--fast] [-f FILE | -c FILE | -p]\n", program);
    std::printf("       %s [-d] --edit IN OUT [--set FIELD=VALUE]...\n", program);
    std::printf("       %s -l | --help | --version\n", program);
    std::printf("Reads the EDID block of a display's EEPROM, checks it and writes it.\n");
    std::printf("Only one of -f, -c and -p may be given.\n");
    for (const char *line : lines)
        std::printf("%s\n", line);
    print_mode_help();
}
