// Listing the outputs (-l) and asking for the fast bus (--fast) on a virtual
// display: the list comes from the EEPROMs without a single serial control
// call, and the virtual display has no fast bus, so --fast changes nothing.
#include <string>

#include "display_fixture.h"

namespace {

// sample_edid() with a monitor name descriptor in place of its second
// descriptor (offset 72), the checksum made good again.
Bytes named_edid(const std::string &name)
{
    Bytes b = sample_edid(2);
    const int descriptor[5] = {0x00, 0x00, 0x00, 0xFC, 0x00};
    for (int i = 0; i < 5; ++i)
        b[static_cast<size_t>(72 + i)] = descriptor[i];
    for (int i = 0; i < 13; ++i)
        b[static_cast<size_t>(77 + i)] = i < static_cast<int>(name.size())    ? name[static_cast<size_t>(i)]
                                         : i == static_cast<int>(name.size()) ? 0x0A
                                                                              : 0x20;
    int sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += b[static_cast<size_t>(i)];
    b[127] = (256 - sum % 256) % 256;
    return b;
}

// sample_edid() is manufacturer ZYX (6B38h), product 4321h, serial 10h + variant.
const std::string sample_line = "ZYX model 17185 serial 16 no name checksum ok";

class ListFast : public DisplayRun {
protected:
    void SetUp() override
    {
        DisplayRun::SetUp();
        output(3)["eeprom"] = hex_text(named_edid("Lumen 27"));
        output(5)["absent"] = true;
        Bytes broken = sample_edid(1);
        broken[20] ^= 0x01;
        output(7)["eeprom"] = hex_text(broken);
    }

    const std::string list = "-m 0: virtual-0 port-0 connected " + sample_line +
                             ", 1 block\n"
                             "-m 3: virtual-3 port-3 connected ZYX model 17185 serial 18 "
                             "name \"Lumen 27\" checksum ok, 1 block\n"
                             "-m 5: virtual-5 port-5 disconnected no EDID\n"
                             "-m 7: virtual-7 port-7 connected ZYX model 17185 serial 17 no name "
                             "checksum bad, byte 126 (00h) not believed\n";
};

TEST_F(ListFast, ListsEveryOutputFromItsEepromWithoutACall)
{
    const std::string before = written_display_text();
    const ProgramResult r = run({"-l"});
    EXPECT_EQ(r.out, list);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(call_log().empty()) << "no serial control call, no wait";
    EXPECT_EQ(display_text(), before);
}

// The description may give its outputs in any order: the list is in port
// order, and each line's -m number reaches the port it names.
TEST_F(ListFast, TheListIsInPortOrderWhateverOrderTheDescriptionGives)
{
    display["outputs"] = nlohmann::json::array();
    for (const int port : {12, 0, 7, 3, 250, 5}) {
        if (port == 5)
            output(port)["absent"] = true;
        else
            output(port)["eeprom"] = hex_text(named_edid("Port " + std::to_string(port)));
    }
    const ProgramResult r = run({"-l"});
    std::string expected;
    for (const int port : {0, 3, 5, 7, 12, 250}) {
        const std::string n = std::to_string(port);
        expected += "-m " + n + ": virtual-" + n + " port-" + n +
                    (port == 5 ? " disconnected no EDID\n"
                               : " connected ZYX model 17185 serial 18 name \"Port " + n +
                                     "\" checksum ok, 1 block\n");
    }
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    for (const int port : {3, 250}) {
        const std::string file = write_file("port.txt", hex_text(named_edid("Port " + std::to_string(port))));
        const ProgramResult c = run({"-q", "-m", std::to_string(port), "-c", file});
        EXPECT_EQ(c.out, "Device and file match - no error\n") << port;
        EXPECT_EQ(c.status, 0) << port;
    }
}

TEST_F(ListFast, TheListIsAllThatRunsWhateverElseIsAsked)
{
    const std::string other = write_file("other.txt", hex_text(sample_edid(9)));
    const std::vector<std::vector<std::string>> cases = {{"-q", "-l"},        {"-l", "-f", other},
                                                         {"-c", other, "-l"}, {"-p", "-l"},
                                                         {"-l", "-m", "1"},   {"-l", "--fast"}};
    for (const auto &args : cases) {
        const ProgramResult r = run(args);
        EXPECT_EQ(r.out, list) << args[0] << " " << args[1];
        EXPECT_EQ(r.status, 0) << args[0] << " " << args[1];
        EXPECT_TRUE(call_log().empty()) << args[0] << " " << args[1];
    }
    EXPECT_EQ(eeprom(0), sample_edid()) << "-f beside -l writes nothing";

    // A word the program does not take refuses the listing too.
    const ProgramResult r = run({"-l", "-x"});
    EXPECT_EQ(r.out, usage_text() + "unknown option -x\n");
    EXPECT_EQ(r.status, 1);
    // So does -l given twice, as any option given twice.
    const ProgramResult twice = run({"-l", "-l"});
    EXPECT_EQ(twice.out, usage_text() + "option -l given twice\n");
    EXPECT_EQ(twice.status, 1);
    EXPECT_TRUE(call_log().empty());
}

TEST_F(ListFast, ADisplayWithoutOutputsListsNothing)
{
    display["outputs"] = nlohmann::json::array();
    const ProgramResult r = run({"-l"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(ListFast, TheCommandLineIsReadAsBeforeAroundTheList)
{
    // A malformed command line is reported, not listed.
    ProgramResult r = run({"-l", "-m"});
    EXPECT_EQ(r.out, usage_text() + "option -m needs a value\n");
    EXPECT_EQ(r.status, 1);
    // "-m -l" takes "-l" as the output number, and that is no number.
    r = run({"-m", "-l"});
    EXPECT_EQ(r.out, usage_text() + "option -m needs a decimal number: -l\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(call_log().empty());
}

TEST_F(ListFast, FastChangesNothingOnTheVirtualDisplay)
{
    const std::string file = write_file("new.txt", hex_text(sample_edid(4)));
    ProgramResult paced = run({"-f", file});
    const std::vector<std::string> paced_log = call_log();
    output(0)["eeprom"] = hex_text(sample_edid());
    ProgramResult fast = run({"--fast", "-f", file});
    EXPECT_EQ(fast.out, paced.out);
    EXPECT_EQ(fast.err, paced.err);
    EXPECT_EQ(fast.status, 0);
    EXPECT_EQ(call_log(), paced_log) << "call for call and wait for wait";
    EXPECT_EQ(eeprom(0), sample_edid(4));
}

} // namespace
