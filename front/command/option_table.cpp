/*
 * Matches names exactly, case included; take_option derives an option's bit from the returned
 * pointer's table position.
 */
#include "command/option_table.h"

#include <cstring>

const CommandOption *find_command_option(const char *word)
{
    for (const CommandOption &option : command_options) {
        if (std::strcmp(word, option.name) == 0)
            return &option;
    }
    return nullptr;
}
