#include "program_text.h"


const char *const update_successful = "Update successful\n";
const char *const update_failure = "Update FAILURE\n";
const char *const patch_failed = "failure while performing patch edid command\n";

std::string step_summary(RunStep step)
{
    switch (step) {
    case RunStep::open:
        return "Failure to open DDC channel\n";
    case RunStep::first_read:
    case RunStep::read_back:
        return read_failed_message;
    case RunStep::write:
        return "\nEDID write failed\n";
    case RunStep::close:
        break;
    }
    return "";
}
