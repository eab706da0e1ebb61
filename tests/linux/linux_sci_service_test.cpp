// The serial control service's register contract, with the kernel faked.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "fake_kernel.h"
#include "linux_sci_service.h"

// Found by argument-dependent lookup, so in the namespace of SciRequest.
bool operator==(const SciRequest &a, const SciRequest &b)
{
    // Compares all four registers, so an expectation also pins those a call must leave alone.
    return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx;
}

// Lets a failed comparison show the registers in hex, in place of raw bytes.
std::ostream &operator<<(std::ostream &out, const SciRequest &r)
{
    // The text takes 31 characters and its terminator.
    char text[48];
    std::snprintf(text, sizeof text, "AX=%04X BX=%04X CX=%04X DX=%04X", r.ax, r.bx, r.cx, r.dx);
    return out << text;
}

namespace {

// A connector's place in the list is its output number, and it differs from the adapter number on
// purpose: output 0 is on adapter 4, output 1 on adapter 3.
ConnectorList two_outputs()
{
    return {{{"card0-DVI-D-1", 0, 4}, {"card0-VGA-1", 0, 3}}, 0};
}

class Service : public ::testing::Test {
protected:
    ConnectorList outputs = two_outputs();
    int discoveries = 0;
    FakeKernel kernel;
    FakeOpener opener{kernel};
    std::ostringstream err;
    OsErrorLog log{err};
    // The list is read when the service asks for it and not at construction, so a test can still
    // change outputs before its first call.
    LinuxSciService service{[this] {
                                ++discoveries;
                                return outputs;
                            },
                            "/sys/class/drm", opener, log};

    // Sends one call as registers and returns them as the service left them. AX comes back as 004F
    // for success and 014F for failure; a failed call leaves BX, CX and DX as sent.
    SciRequest call(std::uint16_t bx, std::uint16_t cx, std::uint16_t dx)
    {
        SciRequest regs{0x4F15, bx, cx, dx};
        service.call(&regs);
        return regs;
    }
};

} // namespace

TEST_F(Service, TheCapabilityQueryReportsBothLinesAndTheHighestOutput)
{
    EXPECT_EQ(call(0x10, 0x1234, 0x5678), (SciRequest{0x004F, 0x000F, 0x1234, 0x0001}));
    // Shrinks the list after the first call; the answer still names output 1, from the list found
    // then.
    outputs.connectors.resize(1);
    EXPECT_EQ(call(0x10, 0, 0), (SciRequest{0x004F, 0x000F, 0, 1}))
        << "the outputs are discovered once per run";
    EXPECT_EQ(discoveries, 1);
    EXPECT_EQ(err.str(), "");
}

TEST_F(Service, TheCapabilityQueryFailsWithNoConnector)
{
    outputs.connectors.clear();
    EXPECT_EQ(call(0x10, 0, 0), (SciRequest{0x014F, 0x0010, 0, 0}));
    EXPECT_EQ(call(0x11, 0, 0), (SciRequest{0x014F, 0x0011, 0, 0}));
    EXPECT_EQ(err.str(), "/sys/class/drm: no display connector with a DDC bus\n");
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(Service, TheCapabilityQueryFailsWhenTheFolderCannotBeRead)
{
    // The list has a usable connector, but the error alone makes the query fail.
    outputs = {{{"card0-VGA-1", 0, 3}}, ENOENT};
    EXPECT_EQ(call(0x10, 0, 0), (SciRequest{0x014F, 0x0010, 0, 0}));
    EXPECT_EQ(err.str(), "/sys/class/drm: No such file or directory\n");
}

TEST_F(Service, BeginControlOpensTheAdapterOfThatOutputOnly)
{
    EXPECT_EQ(call(0x11, 1, 7), (SciRequest{0x004F, 0x0011, 1, 7}));
    EXPECT_EQ(opener.opened, (std::vector<unsigned>{3}));
    // Output 2 is the first number past the list and 0xFFFF the largest CX can hold; neither opens
    // an adapter.
    EXPECT_EQ(call(0x11, 2, 0), (SciRequest{0x014F, 0x0011, 2, 0}));
    EXPECT_EQ(call(0x11, 0xFFFF, 0), (SciRequest{0x014F, 0x0011, 0xFFFF, 0}));
    EXPECT_EQ(opener.opened, (std::vector<unsigned>{3}));
}

TEST_F(Service, BeginControlFailsWhenTheBusCannotBeOpened)
{
    opener.refuse_with = "Permission denied";
    EXPECT_EQ(call(0x11, 1, 0), (SciRequest{0x014F, 0x0011, 1, 0}));
    EXPECT_EQ(err.str(), "/dev/i2c-3: Permission denied\n");
    // A failed open gives no control, so a line call for that output fails as well.
    EXPECT_EQ(call(0x13, 1, 1), (SciRequest{0x014F, 0x0013, 1, 1}));
}

TEST_F(Service, LineCallsNeedControlOfThatOutput)
{
    struct Case {
        std::uint16_t bx, cx, dx;
    };
    // All ask for output 0: first with no control at all, then with control of output 1.
    const Case cases[] = {{0x12, 0, 1}, {0x13, 0, 1}, {0x14, 0, 0}, {0x16, 0, 5}};
    for (const Case &c : cases)
        EXPECT_EQ(call(c.bx, c.cx, c.dx), (SciRequest{0x014F, c.bx, c.cx, c.dx})) << "before 11h";
    ASSERT_EQ(call(0x11, 1, 0).ax, 0x004F);
    for (const Case &c : cases)
        EXPECT_EQ(call(c.bx, c.cx, c.dx), (SciRequest{0x014F, c.bx, c.cx, c.dx})) << "other port";
    // DX is sent as 5 and comes back as 1, the level of the idle line.
    EXPECT_EQ(call(0x16, 1, 5), (SciRequest{0x004F, 0x0016, 1, 1}));
    EXPECT_EQ(call(0x12, 1, 1), (SciRequest{0x004F, 0x0012, 1, 1}));
    EXPECT_EQ(call(0x16, 1, 5), (SciRequest{0x014F, 0x0016, 1, 5})) << "after 12h";
}

TEST_F(Service, OtherFunctionsAndSubfunctionsFail)
{
    // The last two have the low byte of a valid subfunction, 10h and 16h, under a high byte that
    // isn't zero: the whole of BX counts.
    for (const std::uint16_t bx : std::vector<std::uint16_t>{0x00, 0x01, 0x15, 0x17, 0x0110, 0x1016}) {
        EXPECT_EQ(call(bx, 0, 0), (SciRequest{0x014F, bx, 0, 0})) << bx;
    }
    SciRequest regs{0x4F14, 0x0010, 0, 0};
    service.call(&regs);
    EXPECT_EQ(regs, (SciRequest{0x014F, 0x0010, 0, 0}));
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(Service, SdaReadsTheWiredAndOfMasterAndDevice)
{
    ASSERT_EQ(call(0x11, 0, 0).ax, 0x004F);
    // Nobody pulls the line, so it reads high; once the master pulls it low it reads 0, and
    // released it is high again.
    EXPECT_EQ(call(0x16, 0, 0).dx, 1);
    EXPECT_EQ(call(0x14, 0, 0).ax, 0x004F);
    EXPECT_EQ(call(0x16, 0, 0), (SciRequest{0x004F, 0x0016, 0, 0}));
    EXPECT_EQ(call(0x14, 0, 1).ax, 0x004F);
    EXPECT_EQ(call(0x16, 0, 0).dx, 1);
    EXPECT_EQ(kernel.log(), "") << "line changes without a byte reach no kernel call";
}

// The line calls are served on a short path; one that is not a line call
// after all must fail on it as on the long one, moving no line.
TEST_F(Service, ALineCallWithAnotherFunctionOrLevelChangesNoLine)
{
    ASSERT_EQ(call(0x11, 0, 0).ax, 0x004F);
    // SDA is put low first, so that a refused call which released it after all would show in the
    // last check.
    ASSERT_EQ(call(0x14, 0, 0).ax, 0x004F);
    // Another function twice, and levels other than 0 and 1 for both lines; 0xFFFF has its lowest
    // bit set and must still not pass for a 1.
    const SciRequest refused[] = {{0x4F14, 0x0014, 0, 1},
                                  {0x4F15, 0x0014, 0, 2},
                                  {0x4F15, 0x0014, 0, 0xFFFF},
                                  {0x4F15, 0x0013, 0, 2},
                                  {0x0000, 0x0016, 0, 0}};
    for (const SciRequest &sent : refused) {
        SciRequest regs = sent;
        service.call(&regs);
        EXPECT_EQ(regs, (SciRequest{0x014F, sent.bx, sent.cx, sent.dx})) << sent;
    }
    EXPECT_EQ(call(0x16, 0, 7), (SciRequest{0x004F, 0x0016, 0, 0})) << "SDA is still low";
}
