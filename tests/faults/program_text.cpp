#include "program_text.h"

#include <cstdio>

const char *const update_successful = "Update successful\n";
const char *const update_failure = "Update FAILURE\n";
const char *const patch_failed = "failure while performing patch edid command\n";

std::string usage_text()
{
    return "\n EDID update utility\n"
           "use: -f <filename>  to specify the text file containing the correct\n"
           "     EDID data for compare and reprogram\n"
           "use: -c <filename>  to specify the text file containing the correct\n"
           "     EDID data for compare ONLY\n"
           "use: -p to automatically update the first 8 bytes of the A0 EDID to "
           "00 FF FF FF FF FF FF 00\n"
           "use: -m A to specify the output to use, A=0 (default) for VGA, A=1 for DVI\n"
           "use: -q to suppress most output\n"
           " -f -c and -p are mutually exclusive options: use only one of these\n";
}

namespace {

std::string hex_line(const EdidBytes &block)
{
    std::string line;
    char token[4];
    for (std::uint8_t byte : block) {
        std::snprintf(token, sizeof token, "%02X ", byte);
        line += token;
    }
    return line + "\n";
}

} // namespace

std::string device_dump(const EdidBytes &block)
{
    return "\nEDID read from device:\n" + hex_line(block);
}

std::string file_dump(const EdidBytes &block)
{
    return "\nEDID read from file:\n" + hex_line(block);
}

std::string step_summary(RunStep step)
{
    switch (step) {
    case RunStep::open:
        return "Failure to open DDC channel\n";
    case RunStep::first_read:
    case RunStep::read_back:
        return "failure while performing read edid command, check device attached\n";
    case RunStep::write:
        return "\nEDID write failed\n";
    case RunStep::close:
        break;
    }
    return "";
}
