// Display buses told from every other I2C adapter on a fake sysfs tree: the
// --bus rule, the adapters found under a connector, and the unlinked buses
// that -l lists.
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "connector_discovery.h"
#include "display_bus.h"
#include "fake_kernel.h"
#include "linux_sci_service.h"
#include "output_listing.h"
#include "run/run.h"
#include "scratch_dir.h"
#include "test_seam.h"

namespace fs = std::filesystem;

namespace {

// Builds a small sysfs tree in a scratch folder and asks the discovery, listing and bus-checking
// code what it makes of it. SetUp lays down the shared folders and one graphics card; machine()
// then adds adapters and connectors through the helpers, and the tests pass the adapters and drm
// folders to the code under test. Later cases put the service, and then the whole program, on the
// same tree with a fake kernel beneath, so that the opened nodes and the transfers can be compared
// with the verdict on each bus.
class DisplayBuses : public ::testing::Test {
protected:
    ScratchDir scratch{"display-bus"};
    fs::path root;
    fs::path adapters;
    fs::path drm;
    fs::path gpu;
    fs::path card;

    void SetUp() override
    {
        ASSERT_FALSE(scratch.path().empty());
        root = scratch.path();
        adapters = root / "bus" / "i2c" / "devices";
        drm = root / "class" / "drm";
        fs::create_directories(adapters);
        fs::create_directories(drm);
        fs::create_directories(root / "bus" / "pci");
        // PCI base class 03h is a display controller; the last card in machine() has 0x038000,
        // which shares that base class with another subclass.
        gpu = pci_device("0000:01:00.0", "0x030000");
        card = gpu / "drm" / "card0";
        fs::create_directories(card);
        // In sysfs the subsystem link tells what kind of device a folder is, so this one makes
        // card0 a DRM device.
        fs::create_directory_symlink(root / "class" / "drm", card / "subsystem");
    }

    // Each slot can be made once per tree: creating the subsystem link a second time would throw.
    // The class file is closed at the end of its statement, so it is complete before anyone reads
    // it.
    fs::path pci_device(const std::string &slot, const std::string &pci_class)
    {
        const fs::path folder = root / "devices" / "pci0000:00" / slot;
        fs::create_directories(folder);
        std::ofstream(folder / "class") << pci_class << "\n";
        fs::create_directory_symlink(root / "bus" / "pci", folder / "subsystem");
        return folder;
    }

    // Adapter i2c-N registered under parent, listed as the kernel lists it.
    fs::path adapter(const fs::path &parent, unsigned n, const std::string &name)
    {
        const fs::path folder = parent / ("i2c-" + std::to_string(n));
        fs::create_directories(folder);
        std::ofstream(folder / "name") << name << "\n";
        // The bus folder holds just this link; the adapter's parents are found from the real
        // folder it leads to. A number used twice in one tree would throw here.
        fs::create_directory_symlink(folder, adapters / ("i2c-" + std::to_string(n)));
        return folder;
    }

    // Returns the real folder, not the link in the class folder, so that the caller can place a
    // ddc link or an adapter inside it.
    fs::path connector(const std::string &name)
    {
        const fs::path folder = card / name;
        fs::create_directories(folder);
        fs::create_directory_symlink(root / "class" / "drm", folder / "subsystem");
        fs::create_directory_symlink(folder, drm / name);
        return folder;
    }

    // The machine of the cases below: a graphics card with two buses no
    // connector names, a VGA connector linked to a third, a DisplayPort
    // connector with its AUX channel's adapter and no link, and the buses
    // that are no display's.
    void machine()
    {
        adapter(gpu, 3, "NVIDIA i2c adapter 2");
        adapter(gpu, 4, "Radeon i2c bit bus MONID");
        adapter(gpu, 5, "Radeon i2c bit bus VGA");
        // The target is relative to the connector's own folder: three steps up from card0-VGA-1
        // pass card0 and drm and end at the PCI device, where i2c-5 lies.
        fs::create_directory_symlink("../../../i2c-5", connector("card0-VGA-1") / "ddc");
        // The adapter's folder inside the connector's folder is the one tie between the two here.
        adapter(connector("card0-DP-1"), 6, "DPDDC-A");
        // PCI class 0C05h is an SMBus controller. Adapter 0 also says SMBus in its name, but
        // adapter 1 does not, so the controller's class has to give the second one away.
        const fs::path smbus = pci_device("0000:00:1f.3", "0x0c0500");
        adapter(smbus, 0, "SMBus I801 adapter at efa0");
        adapter(smbus, 1, "i801 second port");
        // Neither the name nor the class says SMBus here; the adapter is refused because class
        // 0680h is a bridge and not a display controller.
        adapter(pci_device("0000:00:01.3", "0x068000"), 2, "PIIX4 adapter port 0 at 0b00");
        // Adapters 7 and 8 have no PCI device above them. The first is refused for its name, the
        // second for having no display parent.
        adapter(root / "devices", 7, "SMBus stub driver");
        adapter(root / "devices", 8, "i2c stand-alone");
        // Sits below adapter 3, which is accepted, and is still expected to be refused: lying
        // somewhere beneath the card's folder is not enough.
        adapter(gpu / "i2c-3", 9, "i2c-3-mux (chan_id 0)");
        // An amdgpu card: its power management unit's bus carries the
        // card's RAS/FRU EEPROM at 50h, beside its display buses.
        const fs::path amd = pci_device("0000:03:00.0", "0x030000");
        bind_driver(amd, "amdgpu");
        adapter(amd, 20, "AMDGPU SMU 0");
        adapter(amd, 21, "AMDGPU DM i2c hw bus 0");
        adapter(amd, 22, "AMDGPU FRU-EEPROM");
        adapter(amd, 23, "amdgpu_ras_eeprom");
        adapter(amd, 24, "card sensors");
        // Begins with the letters RAS but is expected to pass, unlike amdgpu_ras_eeprom above, so
        // a match on the bare letters would be too broad.
        adapter(amd, 25, "RASTER bus");
        const fs::path other = pci_device("0000:04:00.0", "0x038000");
        bind_driver(other, "gpu_sensors");
        // The name gives no hint, so the refusal has to come from the driver, and its text names
        // the driver too.
        adapter(other, 26, "bus 0");
    }

    void bind_driver(const fs::path &device, const std::string &driver)
    {
        const fs::path folder = root / "bus" / "pci" / "drivers" / driver;
        fs::create_directories(folder);
        // As in sysfs, the driver's name is the last part of the link's target. The driver folder
        // may already exist; the device must not have a driver link yet.
        fs::create_directory_symlink(folder, device / "driver");
    }
};

const char spd[] = "memory modules keep their SPD EEPROM at 50h";
// Starts with a space because it follows the quoted adapter name, or the driver in brackets. Both
// texts are arrays, so the tables wrap them in std::string before joining them to a literal.
const char card_bus[] = " is the graphics card's own bus, where 50h may be the card's EEPROM";

} // namespace

TEST_F(DisplayBuses, OnlyADisplayControllersOrADrmDevicesAdapterIsAccepted)
{
    machine();
    const struct {
        unsigned adapter;
        std::string refusal; // empty: accepted
    } cases[] = {
        {3, ""},
        {4, ""},
        {6, ""},
        {0, "not a display bus: the adapter \"SMBus I801 adapter at efa0\" is an SMBus; " + std::string(spd)},
        {1, "not a display bus: its controller is an SMBus controller (PCI class 0C05h); " + std::string(spd)},
        {2, "not a display bus: the adapter \"PIIX4 adapter port 0 at 0b00\" is not under a display "
            "controller or a DRM device"},
        {7, "not a display bus: the adapter \"SMBus stub driver\" is an SMBus; " + std::string(spd)},
        {8, "not a display bus: the adapter \"i2c stand-alone\" is not under a display controller or a "
            "DRM device"},
        {9, "not a display bus: the adapter \"i2c-3-mux (chan_id 0)\" is not under a display controller "
            "or a DRM device"},
        {10, "no such I2C adapter"},
        {20, "not a display bus: the adapter \"AMDGPU SMU 0\"" + std::string(card_bus)},
        {21, ""},
        {22, "not a display bus: the adapter \"AMDGPU FRU-EEPROM\"" + std::string(card_bus)},
        {23, "not a display bus: the adapter \"amdgpu_ras_eeprom\"" + std::string(card_bus)},
        {24, "not a display bus: the adapter \"card sensors\"" + std::string(card_bus)},
        {25, ""},
        {26, "not a display bus: the adapter \"bus 0\" (driver \"gpu_sensors\")" + std::string(card_bus)},
    };
    for (const auto &c : cases) {
        const DisplayBusCheck check = check_display_bus(adapters, c.adapter);
        // The flag and the text are compared separately, so a bus that is refused without a
        // reason, or accepted with one, fails as well.
        EXPECT_EQ(check.accepted, c.refusal.empty()) << c.adapter;
        EXPECT_EQ(check.refusal, c.refusal) << c.adapter;
    }
}

TEST_F(DisplayBuses, AConnectorWithoutALinkIsServedByTheAdapterUnderIt)
{
    machine();
    const ConnectorList list = discover_ddc_connectors(drm);
    // Two outputs out of all the adapters in the tree: a bus that no connector links to or holds
    // does not get a monitor number.
    ASSERT_EQ(list.connectors.size(), 2u);
    EXPECT_EQ(list.connectors[0].name, "card0-DP-1");
    EXPECT_EQ(list.connectors[0].adapter, 6u);
    EXPECT_EQ(list.connectors[0].found, BusFound::under_connector);
    EXPECT_EQ(list.connectors[1].name, "card0-VGA-1");
    EXPECT_EQ(list.connectors[1].adapter, 5u);
    EXPECT_EQ(list.connectors[1].found, BusFound::ddc_link);
}

// A connector may hold several adapters (a DisplayPort connector's AUX
// channel and a branch device's, say): the lowest number serves it, compared
// as a number, whatever order the folder lists them in.
TEST_F(DisplayBuses, OfSeveralAdaptersUnderAConnectorTheLowestServesIt)
{
    // The rows create the lowest number last, first and in the middle. The pair 100 and 99 catches
    // a comparison as text, where "i2c-100" would sort before "i2c-99".
    const struct {
        std::string connector;
        std::vector<unsigned> adapters; // in the order they are created
        unsigned served;
    } cases[] = {
        {"card0-DP-2", {31, 30}, 30},         {"card0-DP-3", {100, 99}, 99}, {"card0-DP-4", {61, 60, 62}, 60},
        {"card0-HDMI-A-1", {52, 51, 50}, 50}, {"card0-eDP-1", {40, 41}, 40},
    };
    for (const auto &c : cases) {
        const fs::path folder = connector(c.connector);
        for (const unsigned n : c.adapters)
            adapter(folder, n, "DPDDC-" + std::to_string(n));
    }
    // Runs once, after all five connectors stand, so an adapter credited to the wrong connector
    // would show.
    const ConnectorList list = discover_ddc_connectors(drm);
    ASSERT_EQ(list.connectors.size(), std::size(cases));
    for (const auto &c : cases) {
        const auto found = std::find_if(list.connectors.begin(), list.connectors.end(),
                                        [&](const DdcConnector &d) { return d.name == c.connector; });
        // Fatal, because the lines below dereference the iterator.
        ASSERT_NE(found, list.connectors.end()) << c.connector;
        EXPECT_EQ(found->adapter, c.served) << c.connector;
        EXPECT_EQ(found->found, BusFound::under_connector) << c.connector;
    }
}

TEST_F(DisplayBuses, TheListShowsHowEachBusWasFoundAndTheUnlinkedOnesMarked)
{
    machine();
    std::ostringstream err;
    OsErrorLog log{err};
    std::vector<ListedOutput> outputs;
    ASSERT_EQ(list_drm_outputs(drm, adapters, log, &outputs), 0);
    std::vector<std::string> lines;
    // The number means two things: a position in the list after -m, and the adapter's own number
    // after --bus.
    for (const ListedOutput &o : outputs)
        lines.push_back(std::string(o.unlinked ? "--bus " : "-m ") + std::to_string(o.number) + ": " +
                        o.connector + " " + o.adapter + (o.state == OutputState::unknown ? " unknown" : ""));
    // Adapters 5 and 6 already serve connectors and are not repeated as unlinked. The unlinked
    // ones follow by number, 21 after 4, and the refused buses are left out without a word in the
    // error log.
    const std::vector<std::string> expected = {
        "-m 0: card0-DP-1 i2c-6 (under connector) unknown",
        "-m 1: card0-VGA-1 i2c-5 unknown",
        "--bus 3: unlinked \"NVIDIA i2c adapter 2\" i2c-3 unknown",
        "--bus 4: unlinked \"Radeon i2c bit bus MONID\" i2c-4 unknown",
        "--bus 21: unlinked \"AMDGPU DM i2c hw bus 0\" i2c-21 unknown",
        "--bus 25: unlinked \"RASTER bus\" i2c-25 unknown",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(err.str(), "");
}

// --bus N through the service: a refused bus is never opened.
TEST_F(DisplayBuses, ANamedBusIsOpenedOnlyWhenItIsADisplaysBus)
{
    machine();
    const struct {
        unsigned adapter;
        std::string err;
    } cases[] = {
        {3, ""},
        {6, ""},
        {0, "/dev/i2c-0: not a display bus: the adapter \"SMBus I801 adapter at efa0\" is an SMBus; " +
                std::string(spd) + "\n"},
        {2, "/dev/i2c-2: not a display bus: the adapter \"PIIX4 adapter port 0 at 0b00\" is not under a "
            "display controller or a DRM device\n"},
        {12, "/dev/i2c-12: no such I2C adapter\n"},
        {20, "/dev/i2c-20: not a display bus: the adapter \"AMDGPU SMU 0\"" + std::string(card_bus) + "\n"},
        {21, ""},
    };
    for (const auto &c : cases) {
        // Everything is made anew for each row, so the opened nodes and the messages belong to
        // that row alone.
        FakeKernel kernel;
        FakeOpener opener{kernel};
        std::ostringstream err;
        OsErrorLog log{err};
        const fs::path folder = adapters;
        const unsigned n = c.adapter;
        // The lambda keeps its own copies of the folder and the number and so does not depend on
        // the fixture or the loop variable.
        LinuxSciService service{[folder, n] { return named_bus_output(folder, n); }, "/sys/class/drm", opener,
                                log};
        SciRequest query{0x4F15, 0x10, 0, 0};
        service.call(&query);
        SciRequest open{0x4F15, 0x11, 0, 0};
        service.call(&open);
        const bool accepted = c.err.empty();
        // Status 004Fh is success and 014Fh is failure. A refused bus fails the query already, and
        // the open that follows must fail too, yet the reason is logged once for both calls.
        EXPECT_EQ(query.ax, accepted ? 0x004F : 0x014F) << n;
        EXPECT_EQ(query.dx, 0) << n;
        EXPECT_EQ(open.ax, accepted ? 0x004F : 0x014F) << n;
        EXPECT_EQ(opener.opened, accepted ? std::vector<unsigned>{n} : std::vector<unsigned>{}) << n;
        EXPECT_EQ(err.str(), c.err) << n;
        // Holds for the accepted buses too: neither the query nor the open touches the bus.
        EXPECT_TRUE(kernel.transfers.empty()) << n;
        service.end();
    }
}

// --bus through the whole program on the machine above: a run over the
// card's own bus stops before any transfer, and over a display's bus nothing
// is written unless the block at 50h looks like a display's EDID.
namespace {

const char sample[] = DDCEDID_SAMPLES_DIR "/quill-19a.txt";

// The sample's 128 bytes, read from its text of hex bytes.
std::array<std::uint8_t, 128> sample_block()
{
    std::ifstream in(sample);
    std::array<std::uint8_t, 128> block{};
    std::string word;
    std::size_t n = 0;
    // The size is tested first, so no word is read once the block is full. Words that are not two
    // characters long or do not begin with two hex digits are skipped: "FF" gives 255, while a
    // longer word of a heading is passed over.
    while (n < block.size() && in >> word)
        if (word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
            std::isxdigit(static_cast<unsigned char>(word[1])))
            block[n++] = static_cast<std::uint8_t>(std::stoul(word, nullptr, 16));
    // A sample that cannot be opened ends here with n at 0, instead of passing as a block of
    // zeros.
    EXPECT_EQ(n, block.size()) << sample;
    return block;
}

// Runs the program's own command line against the tree. The kernel and the opener last for the
// whole test, while run() makes a new service and log each time; the service is declared after the
// log it is given, so it is destroyed before it.
class NamedBusRuns : public DisplayBuses {
protected:
    FakeKernel kernel;
    FakeOpener opener{kernel};
    std::ostringstream err;
    std::unique_ptr<OsErrorLog> log;
    std::unique_ptr<LinuxSciService> service;
    std::string out;

    void SetUp() override
    {
        DisplayBuses::SetUp();
        machine();
    }
    void TearDown() override { seam_service = nullptr; }

    // ddcedid -q --bus N and the words given; stdout kept in out.
    int run(unsigned bus, const std::vector<std::string> &words)
    {
        const fs::path folder = adapters;
        // The old service goes before its log is replaced. The error text is emptied as well, so
        // err holds the messages of one run; opener.opened is not, and gathers nodes over all the
        // runs of a test.
        service.reset();
        err.str("");
        log = std::make_unique<OsErrorLog>(err);
        service = std::make_unique<LinuxSciService>([folder, bus] { return named_bus_output(folder, bus); },
                                                    "/sys/class/drm", opener, *log);
        seam_service = service.get();
        std::vector<std::string> all = {"ddcedid", "-q", "--bus", std::to_string(bus)};
        all.insert(all.end(), words.begin(), words.end());
        // The pointers lead into the strings of all, so the list must be complete before they are
        // taken: adding a word later could move the strings. The closing null is left out of the
        // count passed on.
        std::vector<char *> argv;
        for (auto &w : all)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        const ParsedCommandLine line = read_command_line(static_cast<int>(all.size()), argv.data());
        testing::internal::CaptureStdout();
        const int status = ddcedid_run(&line);
        out = testing::internal::GetCapturedStdout();
        service->end();
        return status;
    }

    bool wrote() const
    {
        // rfind with position 0 is a test for the beginning of the text, so "write 00 FF" counts
        // and "read 00" does not.
        for (const auto &t : kernel.transfers)
            if (t.rfind("write", 0) == 0)
                return true;
        return false;
    }
};

} // namespace

TEST_F(NamedBusRuns, TheCardsOwnBusIsRefusedBeforeItsNodeIsOpened)
{
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"-f", sample}, {"-p"}, {"--force", "-f", sample}, {}}) {
        // The words cover a write, a patch, a forced write and a plain read. The refusal comes at
        // the request for capabilities, and --force does not lift it.
        EXPECT_EQ(run(20, words), 1);
        EXPECT_EQ(out, "fatal error on request for capabilities\nFailure to open DDC channel\n");
        EXPECT_EQ(err.str(), "/dev/i2c-20: not a display bus: the adapter \"AMDGPU SMU 0\"" +
                                 std::string(card_bus) + "\n");
        // The opener is shared by the four runs, so an empty list also speaks for the runs before.
        EXPECT_EQ(opener.opened, std::vector<unsigned>{});
        EXPECT_EQ(kernel.log(), "");
    }
}

TEST_F(NamedBusRuns, AWriteGoesOnlyToABlockThatLooksLikeADisplaysEdid)
{
    const auto edid = sample_block();
    // The header's FFh bytes are at offsets 1 to 6. Changing 2 and 5 leaves 1, 3, 4 and 6, which
    // is enough to be written. The last byte is changed too, so a block whose checksum no longer
    // fits is still accepted.
    auto damaged = edid; // four of the six FFh bytes left
    damaged[2] = 0x7F;
    damaged[5] = 0x00;
    damaged[127] ^= 0x55;
    auto three = damaged; // three left
    // Takes away offset 3 as well and leaves 1, 4 and 6: three bytes, one below the limit.
    three[3] = 0xFE;
    // Offsets 1 to 6 hold no FFh, hence the count of 0 in the message; the FEh is at offset 7,
    // outside the counted range.
    std::array<std::uint8_t, 128> fru{0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFE};
    std::array<std::uint8_t, 128> erased{};
    // A blank EEPROM has all six FFh bytes and may be written.
    erased.fill(0xFF);
    auto nearly_erased = erased;
    nearly_erased[127] = 0x00;
    // With offsets 1 to 3 cleared, 4, 5 and 6 remain. 124 of the 128 bytes are still FFh, yet the
    // block is refused: the count covers the header and not the whole block.
    nearly_erased[1] = nearly_erased[2] = nearly_erased[3] = 0x00;
    const std::string refused = "nothing written\n";
    const struct {
        const char *what;
        std::array<std::uint8_t, 128> block;
        std::vector<std::string> words;
        std::string out; // empty: written, "Update successful" or the header restored
    } cases[] = {
        {"an FRU EEPROM",
         fru,
         {"-f", sample},
         "--bus 21: the block at 50h is no display's EDID (0 of the header's 6 FFh bytes): " + refused},
        {"an FRU EEPROM, --force",
         fru,
         {"--force", "-f", sample},
         "--bus 21: the block at 50h is no display's EDID (0 of the header's 6 FFh bytes): " + refused},
        {"an FRU EEPROM, -p",
         fru,
         {"-p"},
         "--bus 21: the block at 50h is no display's EDID (0 of the header's 6 FFh bytes): " + refused},
        {"three FFh bytes",
         three,
         {"-f", sample},
         "--bus 21: the block at 50h is no display's EDID (3 of the header's 6 FFh bytes): " + refused},
        {"three FFh bytes, -p",
         three,
         {"-p"},
         "--bus 21: the block at 50h is no display's EDID (3 of the header's 6 FFh bytes): " + refused},
        {"all FFh but four bytes",
         nearly_erased,
         {"-f", sample},
         "--bus 21: the block at 50h is no display's EDID (3 of the header's 6 FFh bytes): " + refused},
        {"four FFh bytes", damaged, {"-f", sample}, ""},
        {"four FFh bytes, -p", damaged, {"-p"}, ""},
        {"erased", erased, {"-f", sample}, ""},
        {"another display's EDID", edid, {"-p"}, ""},
    };
    for (const auto &c : cases) {
        // Assigned in place, so the opener keeps working on the same object, while the memory and
        // the transfers of the row before are gone.
        kernel = FakeKernel{};
        std::copy(c.block.begin(), c.block.end(), kernel.memory.begin());
        const auto before = kernel.memory;
        const int status = run(21, c.words);
        EXPECT_EQ(err.str(), "") << c.what;
        if (!c.out.empty()) {
            EXPECT_EQ(status, 1) << c.what;
            EXPECT_EQ(out, c.out) << c.what;
            EXPECT_FALSE(wrote()) << c.what << ": " << kernel.log();
            // Compares all 256 bytes, so a change beyond the block would be caught as well.
            EXPECT_EQ(kernel.memory, before) << c.what;
            continue;
        }
        EXPECT_EQ(status, 0) << c.what << ": " << out;
        const bool patch = c.words == std::vector<std::string>{"-p"};
        EXPECT_EQ(out, patch ? "" : "Update successful\n") << c.what;
        // A patch restores the eight header bytes and leaves the rest, so the damaged block keeps
        // its changed last byte and cannot be compared in full; a write from the file must match
        // over all 128.
        for (std::size_t i = 0; i < (patch ? 8 : 128); ++i)
            ASSERT_EQ(kernel.memory[i], edid[i]) << c.what << ", offset " << i;
    }
}
