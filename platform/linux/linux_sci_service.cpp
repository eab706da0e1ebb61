/*
 * Answers serial control calls while holding at most one open bus. A request is first offered to
 * the line step on that bus's decoder; whatever it does not take goes through answer() and
 * serve(), which settle AX. Beginning control replaces the open bus, and ending it closes the bus.
 * The output list is discovered once and kept, so a port number means the same connector for the
 * service's whole life.
 */
#include "linux_sci_service.h"

#include "emulated_output.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::uint16_t all_line_capabilities = 0x000F;

} // namespace

// One output under software control: the kernel device, the transport that
// speaks to it, and the decoder that the line calls drive.
struct LinuxSciService::OpenBus {
    OpenBus(std::uint16_t port_number, std::unique_ptr<SmbusDevice> kernel_device, OsErrorLog &log,
            std::string name)
        : port(port_number), device(std::move(kernel_device)), transport(*device, log, std::move(name)),
          decoder(&transport)
    {
    }

    std::uint16_t port;
    // The order of these members matters: the transport is built on *device and the decoder on the
    // transport's address. They are constructed top to bottom and destroyed in reverse, so nothing
    // outlives what it refers to.
    std::unique_ptr<SmbusDevice> device;
    SmbusTransport transport;
    I2cBusDecoder decoder;
};

LinuxSciService::LinuxSciService(Discover discover, std::string drm_folder_name, SmbusOpener &opener,
                                 OsErrorLog &log)
    : discover_(std::move(discover)), drm_folder_name_(std::move(drm_folder_name)), opener_(opener), log_(log)
{
}

// Defined here because destroying bus_ needs the complete OpenBus, which the header only declares.
LinuxSciService::~LinuxSciService() = default;

inline I2cBusDecoder *LinuxSciService::decoder_for(std::uint16_t port)
{
    if (!bus_ || bus_->port != port)
        return nullptr;
    return &bus_->decoder;
}

// Every other subfunction is a line call, or fails as one.
bool LinuxSciService::serve(SciRequest &regs)
{
    if (regs.ax != sci_function)
        return false;
    if (regs.bx == sci_report_capabilities)
        return report_capabilities(&regs);
    if (regs.bx == sci_begin_control)
        return begin_control(regs.cx);
    if (!emulated_line_call(decoder_for(regs.cx), regs))
        return false;
    // The decoder must serve the end call before the bus that holds it is destroyed. An end call
    // that fails, for another port say, leaves the bus open.
    if (regs.bx == sci_end_control)
        close_bus();
    return true;
}

// A line driven or sampled, most of the calls, is served with no call left
// after the bus's own step.
void LinuxSciService::call(SciRequest *regs)
{
    if (regs->ax == sci_function && emulated_line_step(decoder_for(regs->cx), *regs))
        return;
    answer(regs);
}

[[gnu::noinline]] void LinuxSciService::answer(SciRequest *regs)
{
    regs->ax = serve(*regs) ? sci_success : sci_failure;
}

void LinuxSciService::end()
{
    close_bus();
}

void LinuxSciService::use_fast_bus(PollClock *clock)
{
    // Kept as well as applied, so that a bus opened later by begin_control polls on the same
    // clock. The clock is not owned and must outlive its use.
    poll_clock_ = clock;
    if (bus_)
        bus_->transport.poll_acknowledge(clock);
}

void LinuxSciService::close_bus()
{
    if (!bus_)
        return;
    // The transport finishes while its device still exists; reset() then destroys both. A second
    // close finds no bus and does nothing.
    bus_->transport.finish();
    bus_.reset();
}

const ConnectorList &LinuxSciService::outputs()
{
    // A failed or empty discovery is kept too: it is logged once and not tried again.
    if (!outputs_) {
        outputs_ = discover_();
        if (outputs_->error != 0) {
            log_.report_errno(drm_folder_name_, outputs_->error);
            outputs_->connectors.clear();
        } else if (!outputs_->refusal.empty()) {
            log_.report(outputs_->refused, outputs_->refusal);
        } else if (outputs_->connectors.empty()) {
            log_.report(drm_folder_name_, "no display connector with a DDC bus");
        }
    }
    return *outputs_;
}

bool LinuxSciService::report_capabilities(SciRequest *regs)
{
    const auto &list = outputs().connectors;
    if (list.empty())
        return false;
    regs->bx = all_line_capabilities;
    // The highest number, not the count: three connectors give 2. The empty list is turned away
    // above, since 0 - 1 would wrap and be reported as 0xFFFF.
    regs->dx = static_cast<std::uint16_t>(std::min<std::size_t>(list.size() - 1, 0xFFFF));
    return true;
}

bool LinuxSciService::begin_control(std::uint16_t port)
{
    const auto &list = outputs().connectors;
    // Checked before the close, so a port out of range leaves the current bus under control. With
    // two outputs, port 2 fails here.
    if (port >= list.size())
        return false;
    // The old bus goes first, even for the same port, so its descriptor is closed before the
    // adapter is opened again. If that opening fails, no output is under control.
    close_bus();
    const unsigned adapter = list[port].adapter;
    const std::string name = i2c_device_path(adapter);
    SmbusOpenResult opened = opener_.open(adapter);
    if (!opened.device) {
        log_.report(name, opened.failure);
        return false;
    }
    bus_ = std::make_unique<OpenBus>(port, std::move(opened.device), log_, name);
    bus_->transport.poll_acknowledge(poll_clock_);
    return true;
}
