/*
 * Writes the option summary to standard output through a fixed run of printf calls, reading no
 * argument and keeping no state. Each text is itself the format string, so a literal percent sign
 * would have to be doubled.
 */
#include "usage.h"

#include <cstdio>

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
