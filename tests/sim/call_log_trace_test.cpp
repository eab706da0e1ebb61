// The call log and the VCD trace of a virtual display.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bus_master.h"
#include "line_drivers.h"
#include "scratch_dir.h"
#include "virtual_display.h"

namespace {

class Observers : public ::testing::Test {
protected:
    void TearDown() override { virtual_display::reset(); }

    void load(const std::string &json)
    {
        std::string fault;
        ASSERT_EQ(virtual_display::load_json(json, &fault, dir.path()), 0) << fault;
    }

    ScratchDir dir;
};

TEST_F(Observers, TheCallLogHasOneLinePerCallAndWaitInOrder)
{
    load(R"({"clock": "virtual", "call_log": "calls.txt"})");
    sci(0x10);
    wait_ms(50);
    sci(0x13, 0, 1);
    SciRequest regs{0x4F15, 0x11, 0x0001, 0xBEEF};
    platform_sci_call(&regs);
    wait_ms(1);
    sci(0x16, 1);
    virtual_display::finish();
    EXPECT_EQ(dir.read("calls.txt"),
              "call AX=4F15 BX=0010 CX=0000 DX=0000 -> AX=004F BX=000F CX=0000 DX=0001\n"
              "wait 50\n"
              "call AX=4F15 BX=0013 CX=0000 DX=0001 -> AX=014F BX=0013 CX=0000 DX=0001\n"
              "call AX=4F15 BX=0011 CX=0001 DX=BEEF -> AX=004F BX=0011 CX=0001 DX=BEEF\n"
              "wait 1\n"
              "call AX=4F15 BX=0016 CX=0001 DX=0000 -> AX=004F BX=0016 CX=0001 DX=0001\n");
}

TEST_F(Observers, ALongLogIsWholeAfterTheRun)
{
    load(R"({"clock": "virtual", "call_log": "calls.txt"})");
    const int calls = 100000;
    for (int i = 0; i < calls; ++i)
        sci(0x10);
    virtual_display::finish();
    const std::string line = "call AX=4F15 BX=0010 CX=0000 DX=0000 -> AX=004F BX=000F CX=0000 DX=0001\n";
    const std::string log = dir.read("calls.txt");
    EXPECT_EQ(log.size(), line.size() * calls);
    EXPECT_EQ(log.substr(log.size() - line.size()), line);
}

TEST_F(Observers, TheTraceRecordsLevelChangesAtClockTime)
{
    load(R"({"clock": "virtual", "trace": "bus.vcd"})");
    sci(0x10);       // t = 10
    sci(0x11, 0);    // t = 20, lines as they were: no change
    sci(0x13, 0, 0); // t = 30, SCL low
    wait_ms(1);      // t = 1030
    sci(0x14, 0, 0); // t = 1040, SDA low
    sci(0x13, 0, 0); // t = 1050, no change
    sci(0x12, 0);    // t = 1060, both released
    virtual_display::finish();
    EXPECT_EQ(dir.read("bus.vcd"), "$version ddcedid-sim virtual display $end\n"
                                   "$timescale 1us $end\n"
                                   "$scope module ddc $end\n"
                                   "$var wire 1 c scl $end\n"
                                   "$var wire 1 d sda $end\n"
                                   "$upscope $end\n"
                                   "$enddefinitions $end\n"
                                   "#0\n$dumpvars\n1c\n1d\n$end\n"
                                   "#30\n0c\n"
                                   "#1040\n0d\n"
                                   "#1060\n1c\n1d\n");
}

TEST_F(Observers, TheTraceShowsTheDeviceAcknowledge)
{
    load(R"({"clock": "virtual", "call_us": 1, "trace": "bus.vcd"})");
    sci(0x11, 0);
    // START, then A0h's bits 1 0 1 0 0 0 0 0 with SCL pulses, SDA left high.
    sci(0x14, 0, 0); // t = 2: START
    sci(0x13, 0, 0); // t = 3
    const int bits[8] = {1, 0, 1, 0, 0, 0, 0, 0};
    for (int bit : bits) {
        sci(0x14, 0, static_cast<std::uint16_t>(bit));
        sci(0x13, 0, 1);
        sci(0x13, 0, 0);
    }
    sci(0x14, 0, 1); // t = 28: released, but the part holds it low
    virtual_display::finish();
    const std::string vcd = dir.read("bus.vcd");
    // The last data bit (0) leaves SDA low; the part keeps it low through the
    // acknowledge, so releasing SDA at t = 28 shows no change.
    EXPECT_EQ(vcd.find("#28\n"), std::string::npos) << vcd;
    EXPECT_NE(vcd.find("#2\n0d\n#3\n0c\n#4\n1d\n"), std::string::npos) << vcd;
}

// The bus events a VCD trace of the two lines shows: S for a START (or
// repeated START), P for a STOP, and each byte as two hex digits with + when
// acknowledged (SDA low on the ninth clock) and - when not.
std::string bus_events(const std::string &vcd)
{
    std::string events;
    bool scl = true;
    bool sda = true;
    unsigned bits = 0;
    int count = -1; // -1: no START seen since the last STOP
    std::istringstream lines(vcd.substr(vcd.find("$end\n", vcd.find("$dumpvars")) + 5));
    for (std::string line; std::getline(lines, line);) {
        if (line.size() != 2 || (line[1] != 'c' && line[1] != 'd'))
            continue;
        const bool high = line[0] == '1';
        if (line[1] == 'd') {
            if (scl && sda != high) {
                events += high ? "P " : "S ";
                count = high ? -1 : 0;
                bits = 0;
            }
            sda = high;
            continue;
        }
        if (high && count >= 0 && count < 8) {
            bits = bits << 1 | (sda ? 1u : 0u);
            ++count;
        } else if (high && count == 8) {
            char byte[5];
            std::snprintf(byte, sizeof byte, "%02X%c ", bits, sda ? '-' : '+');
            events += byte;
            count = 0;
            bits = 0;
        }
        scl = high;
    }
    return events;
}

// The trace shows the segment pointer's sequence as any other bytes on the
// wire: its address 60h and the segment, each acknowledged, then the
// EEPROM's addresses after repeated STARTs, with no STOP between them.
TEST_F(Observers, TheTraceShowsTheSegmentWriteBeforeTheRead)
{
    std::string image;
    for (int i = 0; i < 512; ++i)
        image += i == 0x180 ? "C3 " : "00 ";
    load(R"({"clock": "virtual", "trace": "bus.vcd", "outputs": [{"eeprom": ")" + image + R"("}]})");
    sci(0x11, 0);
    ServiceLines lines(0);
    BusMaster master(lines);
    ASSERT_EQ(master.read_segment(1, 0x80, 1), std::vector<std::uint8_t>{0xC3});
    master.start();
    EXPECT_FALSE(master.write_byte(0x61));
    master.stop();
    virtual_display::finish();
    EXPECT_EQ(bus_events(dir.read("bus.vcd")), "S 60+ 01+ S A0+ 80+ S A1+ C3- P S 61- P ");
}

} // namespace
