// The waits of a paced run kept as one deadline (paced_device.h): the
// program's real reads and writes through the service, the bus decoder and
// the transport, on a fake kernel whose every transfer is timed on a fake
// clock. Each transfer must begin no earlier than the waits made before it
// allow, counted from the previous transfer's end and from the first wait,
// and the bus is let go only once the waits after its last transfer passed.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "connector_discovery.h"
#include "edid_commands.h"
#include "fake_kernel.h"
#include "linux_sci_service.h"
#include "os_error_log.h"
#include "paced_device.h"
#include "real_wait.h"
#include "sci_bus.h"
#include "test_seam.h"

namespace {

// The program's EDID reads and writes run here on a clock that moves only when a transfer takes
// place or a sleep is made, so every gap on the bus can be checked exactly. The program's waits
// reach the deadline through seam_wait_hook, and the PacedOpener shares that deadline while
// wrapping the TimedOpener. The TimedDevice below it records when each transfer starts and ends,
// when the device closes, and how much waiting had been asked for by then. The test compares these
// records with the waits, after the channel is closed, the service ended and the deadline reached,
// in that order.
constexpr std::int64_t ns_per_ms = 1'000'000;
// How long each transfer takes on the fake clock, and how late a sleep wakes.
constexpr std::int64_t transfer_ns = 400'000;
constexpr std::int64_t wake_lateness_ns = 3'000;

class FakeWaitClock : public WaitClock {
public:
    std::int64_t now_ns() override { return now; }
    // Advances the clock instead of blocking. From 1,000 ms, a sleep until 1,005 ms wakes at
    // 1,005.003 ms; a target already past does not turn the clock back, but still costs the
    // lateness.
    void sleep_until_ns(std::int64_t t) override
    {
        // Counted even when the target has passed, so needless sleeps also use up the limit the
        // test sets.
        ++sleeps;
        now = std::max(now, t) + wake_lateness_ns;
    }
    std::int64_t now = 1'000 * ns_per_ms;
    int sleeps = 0;
};

// A moment on the bus: a transfer's start and end, or the device's close,
// with the milliseconds the program had waited by then.
struct BusEvent {
    std::int64_t start_ns;
    std::int64_t end_ns;
    // A running total, not the wait before this event: the difference between two events is the
    // wait asked for between them.
    unsigned waited_ms;
};

// The fake kernel's device with each transfer timed.
class TimedDevice : public SmbusDevice {
public:
    TimedDevice(FakeKernel &kernel, FakeWaitClock &clock, std::vector<BusEvent> &transfers,
                std::vector<BusEvent> &closes)
        : device_(kernel), clock_(clock), transfers_(transfers), closes_(closes)
    {
    }
    // Destruction stands for letting go of the bus, recorded as an event of no length. The clock
    // and the vector are references and must outlive the device.
    ~TimedDevice() override { closes_.push_back({clock_.now, clock_.now, seam_waited_ms}); }
    TimedDevice(const TimedDevice &) = delete;
    TimedDevice &operator=(const TimedDevice &) = delete;

    int receive_byte() override
    {
        return timed([&] { return device_.receive_byte(); });
    }
    int read_byte_data(std::uint8_t c) override
    {
        return timed([&] { return device_.read_byte_data(c); });
    }
    int write_byte_data(std::uint8_t c, std::uint8_t v) override
    {
        return timed([&] { return device_.write_byte_data(c, v); });
    }
    // Forwarded untimed, like the other capability queries: they are not transfers and must not
    // appear as events.
    unsigned block_read_limit() const override { return device_.block_read_limit(); }
    unsigned block_write_limit() const override { return device_.block_write_limit(); }
    int read_block(std::uint8_t o, std::uint8_t *d, unsigned n) override
    {
        return timed([&] { return device_.read_block(o, d, n); });
    }
    int write_block(std::uint8_t o, const std::uint8_t *d, unsigned n) override
    {
        return timed([&] { return device_.write_block(o, d, n); });
    }
    bool plain_i2c() const override { return device_.plain_i2c(); }
    int plain_transfer(const I2cMessage *m, unsigned n) override
    {
        return timed([&] { return device_.plain_transfer(m, n); });
    }

private:
    // Runs the transfer, then moves the clock by its 400 µs, so the start shows when pacing let it
    // begin and the end is where the next gap is counted from. A failed transfer is recorded just
    // the same.
    int timed(const std::function<int()> &transfer)
    {
        const std::int64_t start = clock_.now;
        const int result = transfer();
        clock_.now += transfer_ns;
        transfers_.push_back({start, clock_.now, seam_waited_ms});
        return result;
    }

    FakeSmbusDevice device_;
    FakeWaitClock &clock_;
    std::vector<BusEvent> &transfers_;
    std::vector<BusEvent> &closes_;
};

class TimedOpener : public SmbusOpener {
public:
    TimedOpener(FakeKernel &kernel, FakeWaitClock &clock, std::vector<BusEvent> &transfers,
                std::vector<BusEvent> &closes)
        : kernel_(kernel), clock_(clock), transfers_(transfers), closes_(closes)
    {
    }
    // The adapter number is ignored. Each open makes a new device on the same kernel, clock and
    // vectors, so a second close would show up in closes.
    SmbusOpenResult open(unsigned) override
    {
        return {std::make_unique<TimedDevice>(kernel_, clock_, transfers_, closes_), ""};
    }

private:
    FakeKernel &kernel_;
    FakeWaitClock &clock_;
    std::vector<BusEvent> &transfers_;
    std::vector<BusEvent> &closes_;
};

struct PacedCase {
    const char *name;
    bool plain_i2c;
    std::function<int()> run;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const PacedCase &c, std::ostream *os)
{
    *os << c.name;
}

EdidBlock sample_block()
{
    EdidBlock block{};
    // Entry 100 becomes (100 * 29 + 11) & 0xFF = 95, while the fake memory starts with 255 - 100 =
    // 155 there, so a write that changed nothing is noticed on reading back.
    for (int i = 0; i < edid_block_length; ++i)
        block.entries[i] = (i * 29 + 11) & 0xFF;
    return block;
}

class PacedRun : public ::testing::TestWithParam<PacedCase> {
protected:
    void SetUp() override
    {
        kernel.plain_i2c = GetParam().plain_i2c;
        for (int i = 0; i < 256; ++i)
            kernel.memory[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
        // The seam variables are shared by all tests in the program, so the service, the total and
        // the hook are set afresh for each one.
        seam_service = &service;
        seam_waited_ms = 0;
        seam_wait_hook = [this](unsigned n) {
            // Only the first wait that is not zero marks the time from which the whole sum is
            // measured.
            if (n != 0 && !first_wait_ns)
                first_wait_ns = clock.now;
            // The hook does not move the clock itself; it only hands the wait to the deadline.
            deadline.add_ms(n);
        };
    }
    void TearDown() override
    {
        // The hook captures this fixture, so leaving it set would let a later wait reach a
        // destroyed object.
        seam_wait_hook = nullptr;
        seam_service = nullptr;
    }

    FakeKernel kernel;
    FakeWaitClock clock;
    WaitDeadline deadline{clock};
    // Declared before the openers and the service, and therefore destroyed after them: a device
    // closing late can still write its event.
    std::vector<BusEvent> transfers;
    std::vector<BusEvent> closes;
    TimedOpener timed_opener{kernel, clock, transfers, closes};
    PacedOpener opener{timed_opener, deadline};
    std::ostringstream err;
    OsErrorLog log{err};
    ConnectorList outputs{{{"card0-DVI-D-1", 0, 4}}, 0};
    // Takes the paced opener, not timed_opener; with the latter the transfers would bypass the
    // deadline.
    LinuxSciService service{[this] { return outputs; }, "/sys/class/drm", opener, log};
    std::optional<std::int64_t> first_wait_ns;
};

TEST_P(PacedRun, EveryTransferAndTheCloseComeNoEarlierThanTheWaitsBeforeThem)
{
    ASSERT_EQ(ddc_open_channel(0), 0);
    ASSERT_EQ(GetParam().run(), 0);
    ddc_close_channel();
    service.end();
    // Sleeps out what is still owed after the close, so the clock can be held against the full
    // total below.
    deadline.reach();
    const unsigned total_ms = seam_waited_ms;
    ASSERT_FALSE(transfers.empty());
    ASSERT_TRUE(first_wait_ns.has_value());
    // Checked while the service is still alive, so the close must come from the calls above and
    // not from the fixture's destruction.
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(err.str(), "");

    std::vector<BusEvent> events = transfers;
    // As the last event, the close goes through the same two checks as a transfer.
    events.push_back(closes[0]);
    for (std::size_t k = 0; k < events.size(); ++k) {
        const BusEvent &e = events[k];
        // Counts from the first wait: an event with 20 ms waited by then may not start before
        // 20,000,000 ns after it.
        EXPECT_GE(e.start_ns, *first_wait_ns + static_cast<std::int64_t>(e.waited_ms) * ns_per_ms)
            << "event " << k << " of " << events.size();
        if (k > 0) {
            const BusEvent &before = events[k - 1];
            // Counts from the previous transfer's end, so its 400 µs cannot be taken off the wait.
            // With totals of 10 and 15 ms the gap must be at least 5 ms. The unsigned subtraction
            // relies on the total never falling.
            EXPECT_GE(e.start_ns - before.end_ns,
                      static_cast<std::int64_t>(e.waited_ms - before.waited_ms) * ns_per_ms)
                << "event " << k << " of " << events.size();
        }
    }
    // The whole run holds every wait, made in far fewer sleeps than waits.
    EXPECT_GE(clock.now - *first_wait_ns, static_cast<std::int64_t>(total_ms) * ns_per_ms);
    // One sleep at most for each event and one for the final reach().
    EXPECT_LE(clock.sleeps, static_cast<int>(events.size()) + 1);
    // Keeps the checks from passing emptily on a run that hardly waits.
    EXPECT_GT(total_ms, 100u);
}

INSTANTIATE_TEST_SUITE_P(ReadsAndWrites, PacedRun,
                         ::testing::Values(PacedCase{"ReadOfTheBaseBlock", false,
                                                     [] {
                                                         EdidBlock block{};
                                                         return edid_read_command(&block);
                                                     }},
                                           PacedCase{"WriteOfABlockAndItsReadBack", false,
                                                     [] {
                                                         const EdidBlock block = sample_block();
                                                         EdidBlock back{};
                                                         if (edid_write_command(&block) != 0 ||
                                                             edid_read_command(&back) != 0)
                                                             return 1;
                                                         return back.entries[100] == block.entries[100] ? 0 : 1;
                                                     }},
                                           PacedCase{"ReadOfABlockThroughTheSegmentPointer", true,
                                                     [] {
                                                         EdidBlock block{};
                                                         // Block 2 lies beyond the first two and needs the
                                                         // segment pointer, hence plain_i2c set to true for
                                                         // this case. Only the return value is judged, not
                                                         // the bytes.
                                                         return edid_read_block(&block, 2);
                                                     }}),
                         [](const ::testing::TestParamInfo<PacedCase> &c) { return std::string(c.param.name); });

} // namespace
