// Every word of the command line is an option the program knows or the value
// of one: anything else ends the run before the display is touched.
#include <fstream>
#include <string>

#include "display_fixture.h"
#include "refused_command_lines.h"

namespace {

class CommandLineRefusal : public DisplayRun {
protected:
    const Bytes device = sample_edid();
    const Bytes other = sample_edid(1);

    void SetUp() override
    {
        DisplayRun::SetUp();
        output(1)["eeprom"] = hex_text(other);
        write_file("GOOD.TXT", hex_text(sample_edid(2)));
        write_file("OTHER.TXT", hex_text(other));
    }
};

std::string joined(const std::vector<std::string> &args)
{
    std::string line;
    for (const std::string &a : args)
        line += a + " ";
    return line;
}

TEST_F(CommandLineRefusal, AWordThatIsNoOptionTouchesNothing)
{
    for (const RefusedCommandLine &c : refused_command_lines()) {
        std::remove((dir + "/calls.txt").c_str());
        const ProgramResult r = run(c.args);
        const bool quiet = c.args[0] == "-q";
        EXPECT_EQ(r.out, (quiet ? "" : usage_text()) + c.message) << joined(c.args);
        EXPECT_EQ(r.err, "") << joined(c.args);
        EXPECT_EQ(r.status, 1) << joined(c.args);
        EXPECT_EQ(call_count(call_log()), 0) << joined(c.args) << ": no serial control call";
        EXPECT_EQ(eeprom(0), device) << joined(c.args);
        EXPECT_EQ(eeprom(1), other) << joined(c.args);
        EXPECT_FALSE(std::ifstream(dir + "/BACKUP.TXT").good()) << joined(c.args);
    }
}

// Echoed words stay on their one line: control characters are escaped.
TEST_F(CommandLineRefusal, ControlCharactersInAnEchoedWordAreEscaped)
{
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-q", "-\x1b[2J"}, "unknown option -\\x1b[2J\n"},
        {{"-q", "a\nb"}, "unexpected word a\\nb\n"},
        {{"-q", "-f\tx"}, "unknown option -f\\tx\nwrite the value as a word of its own: -f \\tx\n"},
        {{"-q", "-m", "1\r"}, "option -m needs a decimal number: 1\\r\n"},
        {{"-q", "\xc2\x9b"
                "1m"},
         "unexpected word \\u009b1m\n"},
        // Blanks at either end would not show: the word is quoted.
        {{"-q", " "}, "unexpected word ' '\n"},
        {{"-q", "-m", " 1"}, "option -m needs a decimal number: ' 1'\n"},
        {{"-q", "--bus", "3 "}, "option --bus needs the decimal number of an I2C bus: '3 '\n"},
        {{"-q", "-f "}, "unknown option '-f '\nwrite the value as a word of its own: -f ' '\n"},
        {{"-q", "a b"}, "unexpected word a b\n"},
    };
    for (const auto &[args, message] : cases) {
        const ProgramResult r = run(args);
        EXPECT_EQ(r.out, message) << args[1];
        EXPECT_EQ(r.status, 1) << args[1];
    }
}

} // namespace
