/*
 * Matches 12h, 13h, 14h and 16h only; 11h and 15h give false.
 */
#include "emulated_output.h"

bool is_emulated_line_call(std::uint16_t subfunction)
{
    return subfunction == sci_end_control || subfunction == sci_write_scl || subfunction == sci_write_sda ||
           subfunction == sci_read_sda;
}
