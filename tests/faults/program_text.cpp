/*
 * Holds the closing messages of an update run and builds those that carry counts or options. Each
 * message ends with its line feed, so callers can join them and compare the result with the output
 * byte for byte.
 */
#include "program_text.h"


const char *const update_successful = "Update successful\n";
const char *const update_failure = "Update FAILURE\n";
const char *const patch_failed = "failure while performing patch edid command\n";
const char *const unverified_patch_line =
    "the header was written but could not be read back: ddcedid -d checks it\n";

std::string step_summary(RunStep step)
{
    switch (step) {
    case RunStep::open: return "Failure to open DDC channel\n";
    case RunStep::first_read:
    case RunStep::read_back: return read_failed_message;
    case RunStep::write: return "\nEDID write failed\n";
    // The close prints no summary and falls through to the empty string.
    case RunStep::close: break;
    }
    return "";
}

std::string written_bytes_line(int bytes_written, int total)
{
    // Zero gets its own wording, as the display is then unchanged; 5 of 128 gives "5 of 128 bytes
    // were written".
    if (bytes_written == 0)
        return "no byte was written: the display holds what it held before\n";
    return std::to_string(bytes_written) + " of " + std::to_string(total) +
           " bytes were written: the display now holds part of the file\n";
}

std::string unverified_write_line(int blocks, const std::string &check_options)
{
    return std::string(blocks == 1 ? "the block was" : "the blocks were") +
           " written but could not be read back: ddcedid " + check_options + " checks it\n";
}

std::string read_back_difference_line(int bytes_of_file, int others)
{
    // A negative count is a marker, while 0 is a real count and reports 0 bytes of the file.
    if (bytes_of_file < 0)
        return "no byte changed: the EEPROM is probably write-protected\n";
    return "the display now holds " + std::to_string(bytes_of_file) + " bytes of the file and " +
           std::to_string(others) + " others\n";
}
