// The serial control service of the virtual display, reached through the
// program's own entry point, platform_sci_call.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bus_master.h"
#include "line_drivers.h"
#include "virtual_display.h"

namespace {

constexpr std::uint16_t ok = 0x004F;
constexpr std::uint16_t failed = 0x014F;

void load(const std::string &json)
{
    std::string fault;
    ASSERT_EQ(virtual_display::load_json(json, &fault), 0) << fault;
}

bool same(const SciRequest &a, const SciRequest &b)
{
    return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx;
}

class Service : public ::testing::Test {
protected:
    void SetUp() override { load(R"({"clock": "virtual"})"); }
    void TearDown() override { virtual_display::reset(); }

    // Makes the call; expects it to fail and to change nothing but AX.
    static void expect_refused(SciRequest in, const char *what)
    {
        SciRequest regs = in;
        platform_sci_call(&regs);
        in.ax = failed;
        EXPECT_TRUE(same(regs, in)) << what << ": AX=" << std::hex << regs.ax << " BX=" << regs.bx
                                    << " CX=" << regs.cx << " DX=" << regs.dx;
    }
};

TEST_F(Service, CapabilitiesReportBlAndTheHighestOutputAndLeaveCx)
{
    SciRequest regs{0x4F15, 0x10, 0x1234, 0x0000};
    platform_sci_call(&regs);
    EXPECT_TRUE(same(regs, SciRequest{ok, 0x000F, 0x1234, 0x0001}));
}

TEST_F(Service, CapabilityOptionsShapeTheReport)
{
    struct Case {
        const char *json;
        SciRequest in;
        SciRequest out;
    };
    const Case cases[] = {
        {R"({"capabilities": {"bl": 255, "dx": 7}})", {0x4F15, 0x10, 0, 0}, {ok, 0x00FF, 0, 7}},
        {R"({"capabilities": {"keep_dx": true}})", {0x4F15, 0x10, 0, 0x0042}, {ok, 0x000F, 0, 0x0042}},
        {R"({"capabilities": {"fail": true}})", {0x4F15, 0x10, 3, 4}, {failed, 0x10, 3, 4}},
        {R"({"outputs": [{"port": 2}, {"port": 9}, {"port": 4}]})", {0x4F15, 0x10, 0, 0}, {ok, 0x0F, 0, 9}},
        {R"({"outputs": []})", {0x4F15, 0x10, 0, 5}, {ok, 0x0F, 0, 0}},
    };
    for (const Case &c : cases) {
        load(c.json);
        SciRequest regs = c.in;
        platform_sci_call(&regs);
        EXPECT_TRUE(same(regs, c.out))
            << c.json << ": AX=" << std::hex << regs.ax << " BX=" << regs.bx << " DX=" << regs.dx;
    }
}

TEST_F(Service, RefusedCallsChangeNoRegisterButAx)
{
    expect_refused({0x4F15, 0x13, 0, 1}, "SCL before control begins");
    expect_refused({0x4F15, 0x16, 0, 0}, "SDA read before control begins");
    expect_refused({0x4F15, 0x12, 0, 0}, "end before control begins");
    expect_refused({0x4F15, 0x11, 2, 0x77}, "begin control of a port with no output");
    ASSERT_EQ(sci(0x11, 0).ax, ok);
    expect_refused({0x4F15, 0x13, 1, 1}, "SCL of another port");
    expect_refused({0x4F15, 0x14, 1, 0}, "SDA of another port");
    expect_refused({0x4F15, 0x16, 1, 0}, "SDA read of another port");
    expect_refused({0x4F15, 0x12, 1, 1}, "end control of another port");
    expect_refused({0x4F15, 0x14, 0, 2}, "a level that is neither 0 nor 1");
    expect_refused({0x4F15, 0x15, 0, 0}, "reading SCL");
    expect_refused({0x4F15, 0x17, 0, 0}, "an unknown subfunction");
    expect_refused({0x4F15, 0x0113, 0, 0}, "BH not zero");
    expect_refused({0x4F14, 0x13, 0, 0}, "another function");
    EXPECT_EQ(sci(0x12, 0).ax, ok);
    expect_refused({0x4F15, 0x13, 0, 1}, "SCL after control ended");
}

TEST_F(Service, ARefusedLineCallLeavesTheLineAsItWas)
{
    load(R"({"clock": "virtual", "fail_call": 3})");
    ASSERT_EQ(sci(0x11, 0).ax, ok);
    ASSERT_EQ(sci(0x13, 0, 0).ax, ok);
    EXPECT_EQ(sci(0x13, 0, 1).ax, failed);
    EXPECT_FALSE(virtual_display::bus_levels(0)->scl);
    EXPECT_EQ(sci(0x13, 0, 1).ax, ok);
    EXPECT_TRUE(virtual_display::bus_levels(0)->scl);
}

TEST_F(Service, FailCallFailsExactlyTheNthCallOfTheRun)
{
    for (int n : {0, 1, 2, 5}) {
        load(R"({"clock": "virtual", "fail_call": )" + std::to_string(n) + "}");
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(sci(0x10).ax, i == n ? failed : ok) << "fail_call " << n << ", call " << i;
        EXPECT_EQ(virtual_display::call_count(), 6u);
    }
}

TEST_F(Service, BeginControlFailsWhenToldTo)
{
    load(R"({"begin_control_fails": true})");
    expect_refused({0x4F15, 0x11, 0, 1}, "begin control");
}

TEST_F(Service, EndingControlReleasesBothLines)
{
    ASSERT_EQ(sci(0x11, 1).ax, ok);
    sci(0x13, 1, 0);
    sci(0x14, 1, 0);
    ASSERT_EQ(sci(0x12, 1).ax, ok);
    const auto levels = virtual_display::bus_levels(1);
    EXPECT_TRUE(levels->scl);
    EXPECT_TRUE(levels->sda);
}

TEST_F(Service, ReadingSdaReturnsTheBusLevel)
{
    load(R"({"outputs": [{"port": 0}, {"port": 1, "sda_stuck_low": true}]})");
    ASSERT_EQ(sci(0x11, 0).ax, ok);
    EXPECT_EQ(sci(0x16, 0, 7).dx, 1);
    sci(0x14, 0, 0);
    EXPECT_EQ(sci(0x16, 0, 7).dx, 0);
    ASSERT_EQ(sci(0x11, 1).ax, ok);
    sci(0x14, 1, 1);
    EXPECT_EQ(sci(0x16, 1, 7).dx, 0) << "a display holding SDA low";
}

TEST_F(Service, TheVirtualClockCountsCallsAndWaits)
{
    load(R"({"clock": "virtual", "call_us": 25})");
    EXPECT_EQ(virtual_display::clock_us(), 0u);
    sci(0x10);
    sci(0x77);
    EXPECT_EQ(virtual_display::clock_us(), 50u) << "a refused call costs its time too";
    wait_ms(50);
    EXPECT_EQ(virtual_display::clock_us(), 50050u);
    wait_ms(0);
    EXPECT_EQ(virtual_display::clock_us(), 50050u);
}

TEST_F(Service, AnAbsentOutputCanBeControlledButNothingAnswers)
{
    load(R"({"clock": "virtual", "outputs": [{"port": 0, "absent": true}]})");
    EXPECT_FALSE(virtual_display::eeprom(0).has_value());
    ASSERT_EQ(sci(0x11, 0).ax, ok);
    ServiceLines lines(0);
    BusMaster master(lines);
    master.start();
    EXPECT_FALSE(master.write_byte(0xA0));
}

TEST_F(Service, TheBuiltInDisplayReadsBackItsEdidOnBothOutputs)
{
    for (const std::uint16_t port : {std::uint16_t{0}, std::uint16_t{1}}) {
        ASSERT_EQ(sci(0x11, port).ax, ok);
        ServiceLines lines(port);
        BusMaster master(lines);
        const auto block = master.read_bytes(0x00, 128);
        const EdidImage &expected = builtin_edid(port);
        EXPECT_EQ(block, std::vector<std::uint8_t>(expected.begin(), expected.end())) << port;
        ASSERT_EQ(sci(0x12, port).ax, ok);
    }
    EXPECT_NE(builtin_edid(0), builtin_edid(1));
}

TEST_F(Service, WritesThroughTheCallsReachTheEeprom)
{
    load(R"({"clock": "virtual", "outputs": [{"port": 3, "write_cycle_ms": 0}]})");
    ASSERT_EQ(sci(0x11, 3).ax, ok);
    ServiceLines lines(3);
    BusMaster master(lines);
    ASSERT_TRUE(master.write_bytes(0x10, {0x12, 0x34}));
    const auto contents = virtual_display::eeprom(3);
    ASSERT_TRUE(contents.has_value());
    EXPECT_EQ((*contents)[0x10], 0x12);
    EXPECT_EQ((*contents)[0x11], 0x34);
    EXPECT_EQ((*contents)[0x12], 0xFF) << "an output without eeprom holds an erased part";
}

TEST_F(Service, WriteProtectedOutputsAcknowledgeAndKeepTheirContents)
{
    load(R"({"clock": "virtual", "outputs": [{"write_protect": true}]})");
    ASSERT_EQ(sci(0x11, 0).ax, ok);
    ServiceLines lines(0);
    BusMaster master(lines);
    EXPECT_TRUE(master.write_bytes(0x00, {0x00}));
    EXPECT_EQ(virtual_display::eeprom(0), std::vector<std::uint8_t>(256, 0xFF));
}

// A description's image of 1024 bytes: four segments behind the pointer,
// each byte telling its offset apart from the same word of another segment.
std::string segmented_image(std::vector<std::uint8_t> &bytes)
{
    bytes.resize(1024);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i + i / 256 * 0x41);
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", bytes[i]);
        text += hex;
    }
    return text;
}

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t> &bytes, std::size_t from, std::size_t count)
{
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

TEST_F(Service, ALargerOutputIsReadThroughItsSegmentPointerAndASmallOneHasNone)
{
    std::vector<std::uint8_t> image;
    load(R"({"clock": "virtual", "outputs": [{"eeprom": ")" + segmented_image(image) + R"("}, {}]})");
    ASSERT_EQ(sci(0x11, 0).ax, ok);
    ServiceLines lines(0);
    BusMaster master(lines);
    EXPECT_EQ(master.read_segment(3, 0x80, 1), slice(image, 0x380, 1));
    EXPECT_EQ(master.read_segment(3, 0x80, 128), slice(image, 0x380, 128));
    EXPECT_EQ(master.read_bytes(0x00, 4), slice(image, 0, 4)) << "segment 0 after the STOP";
    EXPECT_TRUE(master.read_segment(4, 0x00, 1).empty()) << "no fifth segment";
    ASSERT_EQ(sci(0x12, 0).ax, ok);

    ASSERT_EQ(sci(0x11, 1).ax, ok);
    ServiceLines small_lines(1);
    BusMaster small(small_lines);
    EXPECT_TRUE(small.read_segment(0, 0x00, 1).empty()) << "60h acknowledged by a 256-byte part";
    EXPECT_EQ(small.read_bytes(0x00, 1), std::vector<std::uint8_t>{0xFF});
}

TEST_F(Service, AnUnsteadyByteMakesTwoReadsOfItsBlockDiffer)
{
    std::vector<std::uint8_t> image;
    load(R"({"clock": "virtual", "outputs": [{"eeprom": ")" + segmented_image(image) +
         R"(", "unsteady_byte": 640}, {"unsteady_byte": 5}]})");
    ASSERT_EQ(sci(0x11, 0).ax, ok);
    ServiceLines lines(0);
    BusMaster master(lines);
    const auto first = master.read_segment(2, 0x80, 128);
    EXPECT_EQ(first, slice(image, 0x280, 128));
    auto later = first;
    later[0] ^= 0x01;
    EXPECT_EQ(master.read_segment(2, 0x80, 128), later);
    EXPECT_EQ(virtual_display::eeprom(0), image) << "what is stored stays";
    ASSERT_EQ(sci(0x12, 0).ax, ok);

    ASSERT_EQ(sci(0x11, 1).ax, ok);
    ServiceLines small_lines(1);
    BusMaster small(small_lines);
    EXPECT_EQ(small.read_bytes(0x00, 8), std::vector<std::uint8_t>(8, 0xFF));
    EXPECT_EQ(small.read_bytes(0x05, 1), std::vector<std::uint8_t>{0xFE});
}

} // namespace
