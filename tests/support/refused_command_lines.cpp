#include "refused_command_lines.h"

namespace {

const std::string modes = "options -f, -c and -p are mutually exclusive: give only one\n";

} // namespace

const std::vector<RefusedCommandLine> &refused_command_lines()
{
    static const std::vector<RefusedCommandLine> table = {
        // Glued to their values: -m1 would have been output 0.
        {{"-m1", "-f", "GOOD.TXT"}, "unknown option -m1\nwrite the value as a word of its own: -m 1\n"},
        {{"-fGOOD.TXT"}, "unknown option -fGOOD.TXT\nwrite the value as a word of its own: -f GOOD.TXT\n"},
        {{"-sBACKUP.TXT"}, "unknown option -sBACKUP.TXT\nwrite the value as a word of its own: -s BACKUP.TXT\n"},
        // Upper case: the update would have run without its backup.
        {{"-S", "BACKUP.TXT", "-f", "GOOD.TXT"}, "unknown option -S\noptions are lower case: -s\n"},
        {{"-Q", "-C", "OTHER.TXT"}, "unknown option -Q\noptions are lower case: -q\n"},
        {{"-q", "--FORCE", "-f", "GOOD.TXT"}, "unknown option --FORCE\noptions are lower case: --force\n"},
        {{"-x"}, "unknown option -x\n"},
        {{"-", "-p"}, "unknown option -\n"},
        // A wildcard that matched two files.
        {{"-f", "GOOD.TXT", "OTHER.TXT"}, "unexpected word OTHER.TXT\n"},
        {{"-m", "-f", "GOOD.TXT"}, "unexpected word GOOD.TXT\n"},
        {{"-f", "GOOD.TXT", "-c", "OTHER.TXT"}, modes},
        {{"-c", "GOOD.TXT", "-p"}, modes},
        {{"-p", "-f", "GOOD.TXT"}, modes},
        {{"-m", "0", "-m", "1"}, "option -m given twice\n"},
        {{"-f", "GOOD.TXT", "-f", "OTHER.TXT"}, "option -f given twice\n"},
        {{"-s", "BACKUP.TXT", "-c", "GOOD.TXT", "-s", "OTHER.TXT"}, "option -s given twice\n"},
        // The first refusal that applies, in their order.
        {{"-x", "-f"}, "option -f needs a value\n"},
        {{"-f", "-c", "GOOD.TXT"}, "option -f needs a value\n"},
        {{"-m", "x", "-y"}, "unknown option -y\n"},
        {{"-m", "x", "-m", "1"}, "option -m needs a decimal number: x\n"},
        {{"-f", "GOOD.TXT", "-f", "OTHER.TXT", "-p"}, "option -f given twice\n"},
        // A new file from a file: two names, no display mode beside it.
        {{"--edit", "GOOD.TXT"},
         "option --edit needs two values: the EDID file to read and the new file to make\n"},
        {{"--edit", "GOOD.TXT", "-c", "OTHER.TXT"},
         "option --edit needs two values: the EDID file to read and the new file to make\n"},
        {{"--edit", "GOOD.TXT", "NEW.TXT", "-f", "OTHER.TXT"},
         "option --edit makes a file and touches no display: give it without -f, -c, -p, -s and -l\n"},
        {{"-s", "BACKUP.TXT", "--edit", "GOOD.TXT", "NEW.TXT"},
         "option --edit makes a file and touches no display: give it without -f, -c, -p, -s and -l\n"},
        {{"--set", "serial=1", "-c", "GOOD.TXT"},
         "option --set changes the file that --edit makes: give --edit IN OUT too\n"},
        {{"--edit", "GOOD.TXT", "NEW.TXT", "--set"}, "option --set needs a value\n"},
        {{"--edit", "GOOD.TXT", "BACKUP.TXT", "--set", ""}, "option --set needs a value\n"},
        {{"-D", "-c", "GOOD.TXT"}, "unknown option -D\noptions are lower case: -d\n"},
        // --bus names the bus in place of -m, by a bus number.
        {{"-m", "1", "--bus", "3"},
         "options -m and --bus are mutually exclusive: --bus names the bus in place of -m\n"},
        {{"--bus", "0", "-m", "0"},
         "options -m and --bus are mutually exclusive: --bus names the bus in place of -m\n"},
        {{"--bus", "x"}, "option --bus needs the decimal number of an I2C bus: x\n"},
        {{"--bus", "1048576"}, "option --bus needs the decimal number of an I2C bus: 1048576\n"},
        {{"--bus", "-1"}, "option --bus needs a value\n"},
        {{"--bus", "3", "--bus", "4"}, "option --bus given twice\n"},
        // An empty word shows as one: a quoted "" after the file name.
        {{"-f", "GOOD.TXT", ""}, "unexpected word ''\n"},
        {{"-c", "GOOD.TXT", "-m", ""}, "option -m needs a decimal number: ''\n"},
        {{"-h"}, "unknown option -h\nthe help option is --help\n"},
        {{"-HELP", "-c", "GOOD.TXT"}, "unknown option -HELP\nthe help option is --help\n"},
        // Every option but --set is given once, flags as much as values.
        {{"-p", "-p"}, "option -p given twice\n"},
        {{"-q", "-c", "GOOD.TXT", "-q"}, "option -q given twice\n"},
        {{"-e", "-f", "GOOD.TXT", "-e"}, "option -e given twice\n"},
        {{"--force", "-f", "GOOD.TXT", "--force"}, "option --force given twice\n"},
        {{"--fast", "-p", "--fast"}, "option --fast given twice\n"},
        {{"-d", "-d", "-s", "BACKUP.TXT"}, "option -d given twice\n"},
        {{"-l", "-l"}, "option -l given twice\n"},
        {{"--edit", "GOOD.TXT", "BACKUP.TXT", "-d", "-d"}, "option -d given twice\n"},
        // Beside --edit, which touches no display and takes any file as it
        // is, the options for a display and its writes would be ignored.
        {{"--edit", "GOOD.TXT", "BACKUP.TXT", "-m", "1"}, "option -m means nothing beside --edit\n"},
        {{"-q", "--bus", "3", "--edit", "GOOD.TXT", "BACKUP.TXT"}, "option --bus means nothing beside --edit\n"},
        {{"--edit", "GOOD.TXT", "BACKUP.TXT", "-e", "--fast"}, "option -e means nothing beside --edit\n"},
        {{"--fast", "--edit", "GOOD.TXT", "BACKUP.TXT"}, "option --fast means nothing beside --edit\n"},
        {{"--edit", "OTHER.TXT", "BACKUP.TXT", "--set", "serial=1", "--force"},
         "option --force means nothing beside --edit\n"},
        // --override gives a file to the kernel: with -m and -q alone.
        {{"--override", "GOOD.TXT", "-f", "OTHER.TXT"}, "option --override goes with -m N and -q only\n"},
        {{"-s", "BACKUP.TXT", "--override", "GOOD.TXT"}, "option --override goes with -m N and -q only\n"},
        {{"--override", "reset", "-p"}, "option --override goes with -m N and -q only\n"},
        {{"--override", "GOOD.TXT", "-e"}, "option --override goes with -m N and -q only\n"},
        {{"--override", "GOOD.TXT", "--bus", "3"}, "option --override goes with -m N and -q only\n"},
        {{"--override", "GOOD.TXT", "--edit", "GOOD.TXT", "NEW.TXT"},
         "option --override goes with -m N and -q only\n"},
        {{"--override"}, "option --override needs a value\n"},
        {{"--override", "GOOD.TXT", "--override", "reset"}, "option --override given twice\n"},
    };
    return table;
}
