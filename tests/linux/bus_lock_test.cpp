// One run per bus: the node stays locked while the program has it open, and
// a run that finds it locked stops at the open, before any transfer.
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "bus_lock.h"
#include "fake_kernel.h"
#include "service_on_fake_kernel.h"
#include "linux_sci_service.h"
#include "run/run.h"
#include "scratch_dir.h"
#include "test_seam.h"

namespace {

// Checks the lock on a bus node from both sides, with a scratch file in place of the node. SetUp
// creates the file and gives its path to the opener, so the service and the tests' own descriptors
// open the same file. A hold belongs to one open of the file, which lets a second open in this
// process play another process.
class BusLock : public ::testing::Test, protected ServiceOnFakeKernel {
protected:
    BusLock() : ServiceOnFakeKernel(ConnectorList{{{"card0-VGA-1", 0, 3}}, 0}) {}

    ScratchDir scratch{"node"};
    std::string node; // stands for /dev/i2c-3

    void SetUp() override
    {
        ASSERT_NE(scratch.path(), "");
        node = scratch.file("i2c-3");
        // The file has to exist first, because open_other() does not ask for it to be created.
        scratch.write("i2c-3", "");
        opener.node_file = node;
        seam_service = &service;
    }
    void TearDown() override { seam_service = nullptr; }

    // Another process's hold on the node: an open file of its own.
    int open_other() const { return ::open(node.c_str(), O_RDWR | O_CLOEXEC); }

    static int run_quiet()
    {
        char program[] = "ddcedid";
        char quiet[] = "-q";
        char *argv[] = {program, quiet, nullptr};
        // The count is 2: the closing null is not an argument.
        const ParsedCommandLine line = read_command_line(2, argv);
        return ddcedid_run(&line);
    }
};

} // namespace

TEST_F(BusLock, ARunOnANodeHeldByAnotherProcessFailsToOpenTheChannel)
{
    const int other = open_other();
    // Taken before the run starts, so the run meets a node that is already held.
    ASSERT_EQ(lock_bus(other), "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_quiet(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "failure attempting to begin DDC control\nFailure to open DDC channel\n");
    EXPECT_EQ(err.str(), "/dev/i2c-3: in use by another process\n");
    EXPECT_EQ(kernel.log(), "") << "not one transfer on a bus another process holds";
    ::close(other);
}

TEST_F(BusLock, TheNodeIsHeldForTheRunAndFreeAfterIt)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(run_quiet(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(err.str(), "");
    EXPECT_NE(kernel.log(), "");
    const int other = open_other();
    EXPECT_EQ(lock_bus(other), "") << "closing the channel lets the node go";

    SciRequest begin{0x4F15, 0x11, 0, 0};
    service.call(&begin);
    EXPECT_EQ(begin.ax, 0x014F) << "while another process holds it";
    ::close(other);
    // The call left its status in ax, 014Fh for the refusal, so the function number has to be
    // loaded again before the retry.
    begin.ax = 0x4F15;
    service.call(&begin);
    EXPECT_EQ(begin.ax, 0x004F);
    // A fresh open is needed, as the earlier descriptor was closed to let the service in.
    const int third = open_other();
    EXPECT_EQ(lock_bus(third), bus_in_use_reason) << "while this run has it open";
    ::close(third);
    service.end();
}
