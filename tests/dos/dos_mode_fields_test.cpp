// What the DOS program leaves out for room, typed at the DOS prompt: the
// timing, modeline and size fields and --override are refused with one line
// and ERRORLEVEL 1, no file is made and the EEPROM is left alone; --edit's IN
// named NEW is a file like any other.
#include <gtest/gtest.h>

#include "dos_suite.h"

namespace {

const Bytes good = edid_block(0);

const std::vector<DosCase> left_out = {
    {"TIMING",
     good,
     "--edit GOOD.TXT NEW1.TXT --set timing=1920x1080@60",
     {"--edit", "GOOD.TXT", "NEW1.TXT", "--set", "timing=1920x1080@60"}},
    {"MODELINE",
     good,
     "--edit GOOD.TXT NEW2.TXT --set \"modeline=148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync\"",
     {"--edit", "GOOD.TXT", "NEW2.TXT", "--set",
      "modeline=148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync"}},
    {"SIZE",
     good,
     "--edit GOOD.TXT NEW3.TXT --set size=53x30",
     {"--edit", "GOOD.TXT", "NEW3.TXT", "--set", "size=53x30"}},
    {"OVERRIDE", good, "--override GOOD.TXT", {"--override", "GOOD.TXT"}},
    {"NEWFILE", good, "--edit new NEW4.TXT --set serial=1", {"--edit", "new", "NEW4.TXT", "--set", "serial=1"}},
};

void write_files(const DosSession &session)
{
    session.write_file("GOOD.TXT", hex_text(good) + "\r\n");
}

class DosLeftOut : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(left_out, write_files); }
};

TEST_F(DosLeftOut, EachIsRefusedWithOneLine)
{
    const std::string fields =
        "--set timing, modeline and size: not in the DOS program: use ddcedid on Linux\r\n";
    const std::string lines[] = {fields, fields, fields,
                                 "--override: not in the DOS program: use ddcedid on Linux\r\n",
                                 "Error opening filename new\r\n"};
    for (std::size_t i = 0; i < left_out.size(); ++i) {
        const DosCase &c = left_out[i];
        const DosOutcome o = session->outcome(c);
        EXPECT_EQ(o.out, lines[i]) << c.command_line;
        EXPECT_EQ(o.status, 1) << c.command_line;
        EXPECT_EQ(o.eeprom, good) << c.command_line;
    }
    for (const char *name : {"NEW1.TXT", "NEW2.TXT", "NEW3.TXT", "NEW4.TXT"})
        EXPECT_EQ(session->read_file(name), "") << name;
}

} // namespace
