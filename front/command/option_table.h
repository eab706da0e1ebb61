// The options the program takes, one entry a name, in the order the help
// lists them: the name, the value the option takes and where it goes, the
// rules it is judged by beside the other options, and its help line. The
// parser, its refusals (command_line.cpp) and the help (usage.cpp,
// mode_help.cpp) are made from this table; adding an option is an entry
// here, the RunOptions field it fills, and the code that acts on it.
#pragma once

#include <cstdint>

#include "words/mode_text.h"
#include "command/run_options.h"

// The value an option takes: the words after it and what is made of them.
enum OptionValue : unsigned char {
    value_none,   // a flag: its field becomes true
    value_text,   // one word, kept as it is in `text` (a file name)
    value_output, // -m N: a decimal number, a sign allowed, into output
    value_bus,    // --bus N: a decimal number from 0 to the highest adapter, into bus
    value_set,    // --set FIELD=VALUE: kept in sets, in the order given
    value_edit,   // --edit IN OUT: two words, into `text` and edit_out
};

// The rules an option is judged by beside the others (bits of `rules`).
enum OptionRule : std::uint16_t {
    option_repeats = 1u << 0,           // may be given more than once: only --set
    option_mode = 1u << 1,              // -f, -c, -p: only one of them may be given
    option_chooses_output = 1u << 2,    // -m, --bus: only one of them may be given
    option_display = 1u << 3,           // chooses or paces a display or a write: means nothing beside --edit
    option_not_with_edit = 1u << 4,     // asks for a run on a display: refused beside --edit
    option_needs_edit = 1u << 5,        // changes the file --edit makes: refused without it
    option_not_with_override = 1u << 6, // asks for more than --override does: refused beside it
    option_makes_file = 1u << 7,        // --edit itself
    option_override = 1u << 8,          // --override itself
};

// Where the help line comes from: the table, or the platform, whose -l may
// or may not touch a display and whose help may be asked for by more words.
enum OptionHelp : unsigned char {
    help_own,
    help_platform_list,
    help_platform_help,
};

struct CommandOption {
    const char *name;
    OptionValue value;
    OptionHelp help_from;
    std::uint16_t rules;           // OptionRule bits
    bool RunOptions::*flag;        // becomes true when given; nullptr
    const char *RunOptions::*text; // takes the (first) value of value_text and value_edit
    const char *help;              // the help line among the others; nullptr: none
    // The line after the others, where --edit new and the mode fields are
    // built (MODE_HELP, mode_help.h); nullptr: none. --set's come from its
    // fields (edid/set_fields.h).
    const char *more_help;
};

// In the order of the help. A refusal that names the options of a rule
// (command_line.cpp) names those that have it here. -? is --help: an option
// that sets the flag of another one is that option, given twice when both
// are given.
inline constexpr CommandOption command_options[] = {
    {"-f", value_text, help_own, option_mode | option_not_with_edit | option_not_with_override,
     &RunOptions::update, &RunOptions::file_name,
     "  -f FILE     write FILE to the display when they differ, then read it back", nullptr},
    {"-c", value_text, help_own, option_mode | option_not_with_edit | option_not_with_override,
     &RunOptions::compare, &RunOptions::file_name, "  -c FILE     compare the display's EDID with FILE only",
     nullptr},
    {"-p", value_none, help_own, option_mode | option_not_with_edit | option_not_with_override,
     &RunOptions::patch, nullptr,
     "  -p          write the EDID header 00 FF FF FF FF FF FF 00 to bytes 0 to 7", nullptr},
    {"-m", value_output, help_own, option_chooses_output | option_display, nullptr, nullptr,
     "  -m N        use output N (0, the default, is the first; -l lists them)", nullptr},
    {"--bus", value_bus, help_own, option_chooses_output | option_display | option_not_with_override, nullptr,
     nullptr, "  --bus N     use the display bus /dev/i2c-N in place of -m (Linux only)", nullptr},
    {"-q", value_none, help_own, 0, &RunOptions::quiet, nullptr,
     "  -q          print only result and failure lines", nullptr},
    {"-s", value_text, help_own, option_not_with_edit | option_not_with_override, nullptr,
     &RunOptions::save_name,
     "  -s FILE     first save every block the display announces to the new file FILE (.bin: as bytes)",
     nullptr},
    {"-e", value_none, help_own, option_display | option_not_with_override, &RunOptions::extension, nullptr,
     "  -e          take every extension block byte 126 announces too", nullptr},
    {"-l", value_none, help_platform_list, option_not_with_edit | option_not_with_override, &RunOptions::list,
     nullptr, nullptr, nullptr},
    {"-d", value_none, help_own, option_not_with_override, &RunOptions::decode, nullptr,
     "  -d          judge and decode each block shown; -c and -f list every byte that differs", nullptr},
    {"--edit", value_edit, help_own, option_makes_file | option_not_with_override, nullptr, &RunOptions::edit_in,
     "  --edit IN OUT  make the new EDID file OUT from IN with checksums recomputed, touching no display",
     MODE_HELP("  --edit new OUT  make OUT, a new EDID 1.4 block for one mode: give --set timing or modeline")},
    // The help line goes on with the names of the fields (edid/set_fields.h).
    {"--set", value_set, help_own, option_repeats | option_needs_edit | option_not_with_override, nullptr,
     nullptr, "  --set FIELD=VALUE  with --edit, change ", nullptr},
    {"--force", value_none, help_own, option_display | option_not_with_override, &RunOptions::force, nullptr,
     "  --force     write a file whose header or checksum is wrong", nullptr},
    {"--fast", value_none, help_own, option_display | option_not_with_override, &RunOptions::fast, nullptr,
     "  --fast      skip the waits that only pace the lines, where the adapter allows", nullptr},
    {"--help", value_none, help_platform_help, 0, &RunOptions::help, nullptr, nullptr, nullptr},
    // On the line of --help, the same option: the one flag.
    {"-?", value_none, help_own, 0, &RunOptions::help, nullptr, nullptr, nullptr},
    {"--version", value_none, help_own, 0, &RunOptions::version, nullptr, "  --version   print the version",
     nullptr},
    {"--override", value_text, help_own, option_override, nullptr, &RunOptions::override_file, nullptr,
     MODE_HELP("  --override FILE  on Linux, give FILE to the kernel as the EDID of output -m through debugfs, "
               "touching no EEPROM; --override reset takes it back")},
};

inline constexpr int command_option_count = sizeof command_options / sizeof command_options[0];
static_assert(command_option_count <= 32, "an option is a bit of a 32-bit set");

// The option a word names, or nullptr.
const CommandOption *find_command_option(const char *word);

// The number of words after the option that are its values: 0, 1 or 2.
inline int option_value_count(const CommandOption &option)
{
    return option.value == value_none ? 0 : option.value == value_edit ? 2 : 1;
}

// The options that have any of the rules, bit k for command_options[k].
consteval std::uint32_t options_with(unsigned rules)
{
    std::uint32_t found = 0;
    for (int k = 0; k < command_option_count; ++k) {
        if ((command_options[k].rules & rules) != 0)
            found |= std::uint32_t{1} << k;
    }
    return found;
}
