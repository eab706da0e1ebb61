// The i2c-dev node as the program opens and uses it, through libi2c and the
// kernel's ioctls, on the i2c-dev stand-in of i2c_dev_fake.h: what the node
// must be, the bind at 50h, and the transfers each kind of adapter is given.
#include <array>
#include <cerrno>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "address_in_use.h"
#include "bus_lock.h"
#include "connector_discovery.h"
#include "edid_commands.h"
#include "fake_kernel.h"
#include "i2c_dev_fake.h"
#include "libi2c_device.h"
#include "linux_sci_service.h"
#include "os_error_log.h"
#include "scratch_dir.h"
#include "sci_bus.h"
#include "test_seam.h"

extern "C" {
#include <linux/i2c.h>
}

namespace {

// The least an adapter must offer for its node to be used; the table of the first test takes
// single functions away and expects a refusal.
constexpr unsigned long smbus_bytes = I2C_FUNC_SMBUS_READ_BYTE | I2C_FUNC_SMBUS_READ_BYTE_DATA |
                                      I2C_FUNC_SMBUS_WRITE_BYTE_DATA;
// The block flag covers both directions, reading and writing.
constexpr unsigned long smbus_blocks = smbus_bytes | I2C_FUNC_SMBUS_I2C_BLOCK;
// Has no SMBus block function, so blocks on this kind can only go out as plain messages.
constexpr unsigned long plain_i2c = smbus_bytes | I2C_FUNC_I2C;

// Joins two fakes: I2cDevFake answers the system calls on the node and records them as requests,
// and FakeKernel plays the chip behind it, with its memory and its own log of transfers. A test
// can therefore check both what was asked of the kernel and what reached the chip.
class LibI2c : public ::testing::Test {
protected:
    ScratchDir scratch{"i2c-dev"};
    FakeKernel kernel;
    I2cDevFake fake;

    void SetUp() override
    {
        ASSERT_NE(scratch.path(), "");
        // A real file, so that the lock on the node is a real one and a second open can run into
        // it.
        scratch.write("node", "");
        fake.kernel = &kernel;
        fake.node_file = scratch.file("node");
        fake.functions = smbus_bytes;
        i2c_dev_fake = &fake;
    }
    void TearDown() override
    {
        // Cleared while the fixture still exists; left set, it would point to a destroyed fake.
        i2c_dev_fake = nullptr;
        EXPECT_EQ(fake.open_nodes, 0) << "every node opened is closed";
    }

    // Joined with "; " in the order made, the form in which the tables below spell their
    // expectations.
    std::string requests() const
    {
        std::string text;
        for (const auto &r : fake.requests)
            text += (text.empty() ? "" : "; ") + r;
        return text;
    }

    // The adapter kind: its functions, and the fake chip's block limits to
    // match (FakeSmbusDevice refuses blocks beyond them).
    void adapter(unsigned long functions)
    {
        // Takes effect for nodes opened afterwards, since the functions are asked for at the open;
        // call it before open().
        fake.functions = functions;
        kernel.plain_i2c = (functions & I2C_FUNC_I2C) != 0;
        // Plain I2C is looked at first and gives 256, the SMBus block function gives 32, neither
        // gives 0, which means no block transfers at all.
        const unsigned limit = kernel.plain_i2c ? 256 : (functions & I2C_FUNC_SMBUS_I2C_BLOCK) != 0 ? 32 : 0;
        kernel.block_read_limit = kernel.block_write_limit = limit;
    }
};

} // namespace

TEST_F(LibI2c, ANodeIsUsedOnlyWhenItIsAdapterNsI2cDevDeviceFreeAndAbleAndTheAddressFree)
{
    // Handed both to the opener and to bind_failure_reason(), so that the expected text for a busy
    // address is made from the same folder as the real one.
    const std::string devices = scratch.file("devices");
    const struct {
        const char *what;
        void (*set)(I2cDevFake &);
        std::string failure; // empty: opened
        // Shows how far each open gets: the node's identity is checked before the functions, and
        // those before the bind. A node that was opened but refused ends in "close"; one that
        // never opened has none.
        const char *requests;
    } cases[] = {
        {"usable", [](I2cDevFake &) {}, "", "open /dev/i2c-3; funcs; slave 50"},
        {"no node", [](I2cDevFake &f) { f.node_file.clear(); }, std::strerror(ENOENT), "open /dev/i2c-3"},
        {"a plain file", [](I2cDevFake &f) { f.character_device = false; },
         "not the i2c-dev device of adapter i2c-3", "open /dev/i2c-3; close"},
        {"another driver's device", [](I2cDevFake &f) { f.major = 90; },
         "not the i2c-dev device of adapter i2c-3", "open /dev/i2c-3; close"},
        {"another adapter's node", [](I2cDevFake &f) { f.minor = 4; },
         "not the i2c-dev device of adapter i2c-3", "open /dev/i2c-3; close"},
        {"functions unreadable", [](I2cDevFake &f) { f.funcs_error = EIO; }, std::strerror(EIO),
         "open /dev/i2c-3; funcs; close"},
        {"no byte-data write",
         [](I2cDevFake &f) { f.functions &= ~static_cast<unsigned long>(I2C_FUNC_SMBUS_WRITE_BYTE_DATA); },
         "adapter cannot do SMBus byte transfers", "open /dev/i2c-3; funcs; close"},
        {"no receive byte", [](I2cDevFake &f) { f.functions = I2C_FUNC_I2C | I2C_FUNC_SMBUS_BYTE_DATA; },
         "adapter cannot do SMBus byte transfers", "open /dev/i2c-3; funcs; close"},
        {"50h held by a driver", [](I2cDevFake &f) { f.slave_error = EBUSY; },
         bind_failure_reason(EBUSY, devices, 3), "open /dev/i2c-3; funcs; slave 50; close"},
    };
    for (const auto &c : cases) {
        // Each case alters the fake, so it starts over from the defaults. Assigning keeps the
        // object in place, and with it the global pointer, but it clears what SetUp filled in,
        // which is set again here.
        fake = I2cDevFake{};
        fake.kernel = &kernel;
        fake.node_file = scratch.file("node");
        fake.functions = smbus_bytes;
        c.set(fake);
        LibI2cOpener opener(devices);
        SmbusOpenResult opened = opener.open(3);
        EXPECT_EQ(opened.failure, c.failure) << c.what;
        // Exactly one of the two is given: a device, or the reason there is none.
        EXPECT_EQ(opened.device != nullptr, c.failure.empty()) << c.what;
        EXPECT_EQ(fake.open_nodes, c.failure.empty() ? 1 : 0) << c.what;
        // The device is closed before the requests are compared, which is why "; close" is added
        // to the expectation of the usable node.
        opened.device.reset();
        EXPECT_EQ(requests(), c.failure.empty() ? std::string(c.requests) + "; close" : c.requests) << c.what;
        EXPECT_EQ(fake.open_nodes, 0) << c.what;
        EXPECT_EQ(kernel.log(), "") << c.what << ": no transfer at the open";
    }
}

TEST_F(LibI2c, ANodeAnotherProcessHoldsIsLeftAtOnce)
{
    // The lock belongs to the open file and not to the process, so a second descriptor in this
    // same process stands in for another program. Opened by its path in the scratch folder, it
    // doesn't appear among the requests.
    const int other = ::open(fake.node_file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(lock_bus(other), "");
    LibI2cOpener opener(scratch.file("devices"));
    SmbusOpenResult opened = opener.open(3);
    EXPECT_EQ(opened.failure, bus_in_use_reason);
    EXPECT_EQ(opened.device, nullptr);
    // The lock is tried before the functions are asked for or the address is bound, so a bus in
    // use is not disturbed.
    EXPECT_EQ(requests(), "open /dev/i2c-3; close") << "no ioctl on a node another run holds";
    ::close(other);
    opened = opener.open(3);
    EXPECT_EQ(opened.failure, "");
    // A further descriptor probes the lock from outside: refused while the device lives, granted
    // once it is destroyed.
    const int third = ::open(fake.node_file.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_EQ(lock_bus(third), bus_in_use_reason) << "the device holds the node locked";
    opened.device.reset();
    EXPECT_EQ(lock_bus(third), "") << "and lets it go when closed";
    ::close(third);
}

// Each adapter kind is given only the transfers it offers, each the one
// ioctl that makes it.
TEST_F(LibI2c, EachTransferIsTheIoctlTheAdapterOffers)
{
    const std::uint8_t page[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        const char *what;
        unsigned long functions;
        unsigned read_limit, write_limit;
        // A plain block read is a single request with two messages, the offset and then the data.
        // A plain block write is one message holding the offset and the data, hence 9 bytes for
        // the 8 of page.
        const char *requests; // after the open's
    } cases[] = {
        {"SMBus bytes", smbus_bytes, 0, 0, "smbus read byte; smbus read byte-data 10; smbus write byte-data 10"},
        {"SMBus I2C blocks", smbus_blocks, 32, 32,
         "smbus read byte; smbus read byte-data 10; smbus write byte-data 10; "
         "smbus read i2c-block 20 32; smbus write i2c-block 08 8"},
        {"plain I2C", plain_i2c, 256, 256,
         "smbus read byte; smbus read byte-data 10; smbus write byte-data 10; "
         "rdwr [50 w 1] [50 r 128]; rdwr [50 w 9]"},
    };
    for (const auto &c : cases) {
        // Gives each offset a value of its own, so a read from the wrong place can't match: offset
        // 0x10 holds 0xB5, offset 0x40 holds 0xE5.
        for (unsigned i = 0; i < kernel.memory.size(); ++i)
            kernel.memory[i] = static_cast<std::uint8_t>(i ^ 0xA5);
        fake.requests.clear();
        adapter(c.functions);
        LibI2cOpener opener(scratch.file("devices"));
        SmbusOpenResult opened = opener.open(3);
        ASSERT_NE(opened.device, nullptr) << c.what << ": " << opened.failure;
        SmbusDevice &device = *opened.device;
        // Drops the requests of the open, leaving just those of the transfers to compare.
        fake.requests.clear();
        EXPECT_EQ(device.block_read_limit(), c.read_limit) << c.what;
        EXPECT_EQ(device.block_write_limit(), c.write_limit) << c.what;
        EXPECT_EQ(device.plain_i2c(), c.functions == plain_i2c) << c.what;
        // A receive byte names no offset and reads where the chip's pointer stands, so the test
        // places it first.
        kernel.pointer = 0x40;
        EXPECT_EQ(device.receive_byte(), 0x40 ^ 0xA5) << c.what;
        EXPECT_EQ(device.read_byte_data(0x10), 0x10 ^ 0xA5) << c.what;
        EXPECT_EQ(device.write_byte_data(0x10, 0x77), 0) << c.what;
        EXPECT_EQ(kernel.memory[0x10], 0x77) << c.what;
        if (c.read_limit > 0) {
            std::uint8_t data[256] = {};
            // 32 is the SMBus limit itself; for plain I2C 128 is used, one EDID block, well below
            // the limit of 256.
            const unsigned count = c.read_limit == 32 ? 32 : 128;
            EXPECT_EQ(device.read_block(0x20, data, count), static_cast<int>(count)) << c.what;
            for (unsigned i = 0; i < count; ++i)
                ASSERT_EQ(data[i], kernel.memory[0x20 + i]) << c.what << " at " << i;
            EXPECT_EQ(device.write_block(0x08, page, 8), 0) << c.what;
            for (unsigned i = 0; i < 8; ++i)
                ASSERT_EQ(kernel.memory[8 + i], page[i]) << c.what;
        }
        // Beyond the limits nothing reaches the kernel.
        std::uint8_t data[257] = {};
        // Zero and one above the limit are tried in both directions. With a limit of 0 that means
        // a single byte is refused; with 256 it means 257, the size of the buffer above.
        const std::size_t before = fake.requests.size();
        EXPECT_EQ(device.read_block(0, data, 0), -EINVAL) << c.what;
        EXPECT_EQ(device.read_block(0, data, c.read_limit + 1), -EINVAL) << c.what;
        EXPECT_EQ(device.write_block(0, data, 0), -EINVAL) << c.what;
        EXPECT_EQ(device.write_block(0, data, c.write_limit + 1), -EINVAL) << c.what;
        EXPECT_EQ(fake.requests.size(), before) << c.what;
        EXPECT_EQ(requests(), c.requests) << c.what;
    }
}

TEST_F(LibI2c, KernelFailuresComeBackAsNegatedErrnos)
{
    adapter(smbus_blocks);
    LibI2cOpener opener(scratch.file("devices"));
    SmbusOpenResult opened = opener.open(3);
    ASSERT_NE(opened.device, nullptr);
    SmbusDevice &device = *opened.device;
    // Called with the text of each transfer and returns the errno to fail it with, 0 to let it
    // pass. The last test matches by prefix, so it catches the byte write and the block write
    // alike.
    kernel.fail_with = [](const std::string &t) {
        return t == "receive" ? ENXIO : t == "read 05" ? EREMOTEIO : t.rfind("write", 0) == 0 ? EIO : 0;
    };
    std::uint8_t data[32] = {};
    EXPECT_EQ(device.receive_byte(), -ENXIO);
    EXPECT_EQ(device.read_byte_data(0x05), -EREMOTEIO);
    EXPECT_EQ(device.write_byte_data(0x05, 1), -EIO);
    EXPECT_EQ(device.write_block(0x08, data, 8), -EIO);
    // Taken away first, so that the error below can come only from the missing byte.
    kernel.fail_with = nullptr;
    fake.block_read_short = 1;
    EXPECT_EQ(device.read_block(0x00, data, 32), -EIO) << "a short block read is a failed one";
}

// The segment pointer and the EEPROM's offset are the only bytes ever
// written by a plain transfer: every other message is refused before the
// kernel sees it.
TEST_F(LibI2c, PlainTransfersCarryOnlyTheSegmentAndTheOffset)
{
    adapter(plain_i2c);
    LibI2cOpener opener(scratch.file("devices"));
    SmbusOpenResult opened = opener.open(3);
    ASSERT_NE(opened.device, nullptr);
    SmbusDevice &device = *opened.device;
    std::uint8_t one = 0x01;
    // As a message to 50h this would be offset 0x80 followed by a data byte, in other words a
    // write into the EEPROM.
    std::uint8_t two[2] = {0x80, 0x55};
    std::uint8_t block[257] = {};
    const struct {
        const char *what;
        // Address, whether it is a read, buffer and length.
        std::vector<I2cMessage> messages;
        int result;
    } cases[] = {
        {"a segment read", {{0x30, false, &one, 1}, {0x50, false, &one, 1}, {0x50, true, block, 128}}, 0},
        {"an offset and a read", {{0x50, false, &one, 1}, {0x50, true, block, 256}}, 0},
        {"EEPROM data", {{0x50, false, two, 2}}, -EINVAL},
        {"two segment bytes", {{0x30, false, two, 2}}, -EINVAL},
        {"a read of the segment pointer", {{0x30, true, block, 1}}, -EINVAL},
        {"another address", {{0x51, false, &one, 1}}, -EINVAL},
        {"a read elsewhere", {{0x37, true, block, 1}}, -EINVAL},
        {"an empty read", {{0x50, true, block, 0}}, -EINVAL},
        {"a read past 256 bytes", {{0x50, true, block, 257}}, -EINVAL},
        {"four messages",
         {{0x30, false, &one, 1}, {0x50, false, &one, 1}, {0x50, true, block, 1}, {0x50, true, block, 1}},
         -EINVAL},
        {"none", {}, -EINVAL},
    };
    for (const auto &c : cases) {
        fake.requests.clear();
        EXPECT_EQ(device.plain_transfer(c.messages.data(), static_cast<unsigned>(c.messages.size())), c.result)
            << c.what;
        // An accepted list goes out as one request however many messages it has; a refused one
        // leaves no trace.
        EXPECT_EQ(fake.requests.size(), c.result == 0 ? 1u : 0u) << c.what << ": " << requests();
    }
    // Offset 0x80 is where the refused two-byte message would have put its 0x55.
    EXPECT_EQ(kernel.memory[0x80], 0) << "no EEPROM byte written";

    adapter(smbus_blocks);
    // Closed before the next open, because both adapter numbers lead to the same scratch file and
    // its lock would still be held. The reference device must not be used from here on.
    opened.device.reset();
    SmbusOpenResult smbus = opener.open(4);
    ASSERT_NE(smbus.device, nullptr) << smbus.failure;
    fake.requests.clear();
    // The list accepted as the first case above, so the kind of adapter alone is the reason for
    // the refusal.
    EXPECT_EQ(smbus.device->plain_transfer(cases[0].messages.data(), 3), -EINVAL) << "no plain I2C";
    EXPECT_EQ(requests(), "");
}

// The program's commands through the service, once on libi2c and the
// kernel's ioctls and once straight on the fake device: the chip sees the
// same transfers, ends with the same bytes, and the same lines are
// reported, on each kind of adapter, paced and fast.
namespace {

// Time moves only when a pause is asked for, and then by exactly that much, so the fast runs wait
// for nothing real and go the same way each time.
class FakePollClock : public PollClock {
public:
    std::int64_t now = 0;
    std::int64_t now_us() override { return now; }
    void pause_us(unsigned us) override { now += us; }
};

// What one run leaves behind, and what two runs are compared by: the chip's log and memory, the
// error lines, and the status of each command.
struct RunResult {
    std::string transfers;
    std::array<std::uint8_t, 256> memory;
    std::string err;
    std::vector<int> statuses;
};

// Reads, writes a block, reads it back, reads the extension block, restores
// the header, and reads block 2 through the segment pointer.
std::vector<int> commands()
{
    // One entry for each call in order, and the test relies on the positions: [2] is the block
    // write and [6] the read of block 2.
    std::vector<int> statuses;
    statuses.push_back(ddc_open_channel(0));
    EdidBlock block{};
    statuses.push_back(edid_read_command(&block));
    // The new bytes differ from the i * 3 the test loads at every offset: 29i + 7 and 3i are 26i +
    // 7 apart, which is odd and so never a multiple of 256. A byte left unwritten would show.
    for (int i = 0; i < edid_block_length; ++i)
        block.entries[i] = (i * 29 + 7) & 0xFF;
    statuses.push_back(edid_write_command(&block));
    statuses.push_back(edid_read_command(&block));
    statuses.push_back(edid_read_block_at(&block, 0x80));
    statuses.push_back(edid_patch_command());
    // A segment holds 256 bytes, two blocks, so block 2 is the first one that can't be reached
    // without the segment pointer.
    statuses.push_back(edid_read_block(&block, 2));
    ddc_close_channel();
    return statuses;
}

} // namespace

TEST_F(LibI2c, TheProgramsCommandsReachTheChipAsOnTheFakeDevice)
{
    // Three kinds of adapter, two speeds and two routes make twelve runs; the two routes of each
    // pair are compared with each other.
    for (const unsigned long functions : {smbus_bytes, smbus_blocks, plain_i2c}) {
        const std::string kind = functions == smbus_bytes    ? "SMBus bytes"
                                 : functions == smbus_blocks ? "SMBus I2C blocks"
                                                             : "plain I2C";
        for (const bool fast : {false, true}) {
            RunResult results[2];
            for (const bool through_libi2c : {true, false}) {
                // Assigned in place, because the fake node keeps a pointer to this object. It also
                // resets the block limits, so adapter() has to follow.
                kernel = FakeKernel{};
                adapter(functions);
                for (unsigned i = 0; i < 256; ++i)
                    kernel.memory[i] = static_cast<std::uint8_t>(i * 3);
                // The first segment above 0, from which block 2 is read.
                kernel.upper_segments[0].fill(0x5A);
                fake.requests.clear();
                std::ostringstream err;
                OsErrorLog log{err};
                LibI2cOpener libi2c(scratch.file("devices"));
                FakeOpener direct(kernel);
                SmbusOpener &opener = through_libi2c ? static_cast<SmbusOpener &>(libi2c) : direct;
                ConnectorList outputs{{{"card0-VGA-1", 0, 3}}, 0};
                LinuxSciService service{[outputs] { return outputs; }, "/sys/class/drm", opener, log};
                FakePollClock clock;
                if (fast)
                    service.use_fast_bus(&clock);
                // The commands take no service as an argument and find it through this global,
                // which must be cleared again before the service goes out of scope.
                seam_service = &service;
                testing::internal::CaptureStdout();
                // The run through libi2c is entry 0, the direct one entry 1.
                RunResult &r = results[through_libi2c ? 0 : 1];
                r.statuses = commands();
                // Ends the capture and drops the text; only the error lines take part in the
                // comparison.
                testing::internal::GetCapturedStdout();
                service.end();
                seam_service = nullptr;
                r.transfers = kernel.log();
                r.memory = kernel.memory;
                r.err = err.str();
                if (through_libi2c) {
                    // end() must have closed the node already, as the opener and the service still
                    // exist here.
                    EXPECT_EQ(fake.open_nodes, 0);
                    // An address held by a driver is never taken by force.
                    for (const auto &request : fake.requests)
                        EXPECT_EQ(request.find("slave-force"), std::string::npos);
                }
            }
            const std::string what = kind + (fast ? ", fast" : ", paced");
            EXPECT_EQ(results[0].transfers, results[1].transfers) << what;
            EXPECT_EQ(results[0].memory, results[1].memory) << what;
            EXPECT_EQ(results[0].err, results[1].err) << what;
            EXPECT_EQ(results[0].statuses, results[1].statuses) << what;
            EXPECT_EQ(results[0].statuses[2], 0) << what << ": the block was written";
            // Setting the segment pointer needs a plain message to another address, which the two
            // SMBus kinds can't send; they report that as a status of its own.
            EXPECT_EQ(results[0].statuses[6], functions == plain_i2c ? 0 : edid_no_segment_pointer) << what;
        }
    }
}
