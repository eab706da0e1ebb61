// -l where the outputs are known only over their buses (the video BIOS):
// each output the capability query reports is opened and read in turn, and
// one that cannot be is still one line of the list, with the reason, and
// fails the run.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "run/output_list.h"

namespace {

// Serial control answers for two outputs: `reports` to the capability
// query, and on each port SDA read as `sda[port]` (1: released, so that
// nothing acknowledges; 0: held low).
void answer_outputs(std::uint16_t reports, const int (&sda)[2])
{
    fake.answer = [reports, sda](SciRequest &regs) {
        regs.ax = sci_success;
        if (regs.bx == sci_report_capabilities) {
            regs.bx = 0x0F;
            regs.dx = reports;
        } else if (regs.bx == sci_read_sda) {
            regs.dx = static_cast<std::uint16_t>(sda[regs.cx & 1]);
        }
    };
}

TEST(OutputListOnBus, AnOutputThatCannotBeReadIsOneLineAndFailsTheRun)
{
    struct Case {
        int sda[2];
        const char *lines;
    };
    const Case cases[] = {
        {{1, 1}, "-m 0: output-0 port-0 disconnected no EDID\n-m 1: output-1 port-1 disconnected no EDID\n"},
        {{1, 0},
         "-m 0: output-0 port-0 disconnected no EDID\n"
         "-m 1: output-1 port-1 unknown DDC bus stuck: SDA held low\n"},
        {{0, 0},
         "-m 0: output-0 port-0 unknown DDC bus stuck: SDA held low\n"
         "-m 1: output-1 port-1 unknown DDC bus stuck: SDA held low\n"},
    };
    for (const Case &c : cases) {
        fake_reset();
        answer_outputs(1, c.sda);
        testing::internal::CaptureStdout();
        const int status = list_outputs();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.lines) << c.sda[0] << c.sda[1];
        EXPECT_EQ(status, 1) << "not every output was read";
    }
}

// The capability bits an open checks: the reason is the open's own line,
// in the list, without its leading blank.
TEST(OutputListOnBus, TheOpensReasonIsTheLinesSummary)
{
    fake_reset();
    fake.answer = [](SciRequest &regs) {
        regs.ax = sci_success;
        if (regs.bx == sci_report_capabilities) {
            regs.bx = 0x03;
            regs.dx = 0;
        }
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(list_outputs(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "-m 0: output-0 port-0 unknown incorrect read/write capabilities reported\n");
}

} // namespace
