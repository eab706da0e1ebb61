/*
 * Prints the further help lines in table order; at --set it also calls for the help of the edit
 * fields.
 */
#include "command/mode_help.h"

#include <cstdio>

#include "edid/set_fields.h"
#include "command/option_table.h"

void print_mode_help()
{
    for (int k = 0; k < command_option_count; ++k) {
        const CommandOption &option = command_options[k];
        if (option.more_help != nullptr)
            std::printf("%s\n", option.more_help);
        if (option.value == value_set)
            print_edit_field_help();
    }
}
