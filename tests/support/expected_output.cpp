#include "expected_output.h"

std::string usage_text()
{
    return "\n EDID update utility\n"
           "use: -f <filename>  to specify the text file containing the correct\n"
           "     EDID data for compare and reprogram\n"
           "use: -c <filename>  to specify the text file containing the correct\n"
           "     EDID data for compare ONLY\n"
           "use: -p to automatically update the first 8 bytes of the A0 EDID to 00 FF FF FF FF "
           "FF FF 00\n"
           "use: -m A to specify the output to use, A=0 (default) for VGA, A=1 for DVI\n"
           "use: -q to suppress most output\n"
           " -f -c and -p are mutually exclusive options: use only one of these\n";
}
