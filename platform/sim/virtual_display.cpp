/*
 * Holds the process's one display and routes the program's calls and waits to it. A call first
 * moves the clock, then goes through the serial control service, and is then logged and traced if
 * observers are open. Loading builds a complete new display before it replaces the current one, so
 * a failed load leaves the old one in place. Finishing closes the observers, saves changed EEPROM
 * contents and only then gives up the lock.
 */
#include "virtual_display.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "call_log.h"
#include "control_escape.h"
#include "display_loader.h"
#include "display_lock.h"
#include "display_saver.h"
#include "observer_files.h"
#include "platform.h"
#include "serial_control_service.h"
#include "sim_clock.h"
#include "vcd_trace.h"

namespace {

// One loaded display and everything that observes it.
class Display {
public:
    // The clock is declared before loaded_, so it reads its settings from the parameter before
    // that is moved from. The service comes after both, since it is built from the stored
    // configuration and the clock.
    Display(LoadedDisplay loaded, std::string file_path, std::unique_ptr<DisplayLock> lock = nullptr)
        : clock_(loaded.config.clock, loaded.config.call_us), loaded_(std::move(loaded)),
          file_path_(std::move(file_path)), lock_(std::move(lock)), service_(loaded_.config, clock_)
    {
    }

    // Opens the call log and the trace. Returns an empty string, or the fault.
    std::string open_observers();

    void call(SciRequest &regs)
    {
        // The cost is charged before the call is served, so the EEPROM and the trace see the time
        // after it: at 10 us a call, the first is sampled at 10 on a simulated clock.
        clock_.on_call();
        if (!observed_) {
            service_.call(regs);
            return;
        }
        // The service changes the registers in place, so the log needs a copy of what was passed
        // in.
        const SciRequest in = regs;
        service_.call(regs);
        if (log_)
            log_->call(in, regs);
        if (trace_)
            sample_trace();
    }

    void wait(unsigned ms)
    {
        // Logged before the time passes, so on the real clock the entry is made before the program
        // blocks.
        if (log_)
            log_->wait(ms);
        clock_.wait_ms(ms);
    }

    int finish();

    // Lets another run have the display (a load in this process, say).
    void release_lock()
    {
        if (lock_)
            lock_->release();
    }

    const SerialControlService &service() const { return service_; }
    const SimClock &clock() const { return clock_; }

private:
    void sample_trace();
    int save();

    SimClock clock_;
    LoadedDisplay loaded_;
    std::string file_path_;             // empty: nothing is saved
    std::unique_ptr<DisplayLock> lock_; // held from the load until the save is done
    SerialControlService service_;
    std::unique_ptr<CallLog> log_;
    std::unique_ptr<VcdTrace> trace_;
    // Set once both observers are open; while false, calls skip the register copy and the
    // sampling.
    bool observed_ = false;
    bool finished_ = false;
};

// Stops at the first fault, with its field name in front. The display is then to be discarded, as
// install() does, because an observer may already be open.
std::string Display::open_observers()
{
    const DisplayConfig &config = loaded_.config;
    if (!config.call_log_path.empty()) {
        log_ = std::make_unique<CallLog>();
        const std::string fault = log_->open(config.call_log_path);
        if (!fault.empty())
            return "call_log: " + fault;
    }
    if (!config.trace_path.empty()) {
        trace_ = std::make_unique<VcdTrace>();
        const std::string fault = trace_->open(config.trace_path);
        if (!fault.empty())
            return "trace: " + fault;
    }
    observed_ = log_ || trace_;
    return {};
}

// The trace follows the lines of the output most recently taken under
// control; before any, there is nothing to follow.
void Display::sample_trace()
{
    const SimOutput *output = service_.last_controlled();
    if (output != nullptr)
        trace_->sample(clock_.now_us(), output->bus.scl(), output->bus.sda());
}

int Display::finish()
{
    if (finished_)
        return 0;
    // Set before the work, so a second call returns 0 even when the first one reported a failure.
    finished_ = true;
    int status = 0;
    // A failure sets the status but does not end the sequence: a log that cannot be closed must
    // not cost the EEPROM contents their save.
    if (log_ && log_->close() != 0)
        status = 1;
    if (trace_ && trace_->close() != 0)
        status = 1;
    if (!file_path_.empty() && save() != 0)
        status = 1;
    // Released after the save, so that another run cannot read the description while it is still
    // to be replaced.
    release_lock();
    return status;
}

// Returns 0, or 1 after a line on standard error when the change is lost.
// A description that was not read from a regular file (a FIFO, a terminal,
// /dev/stdin) is never saved over: there is no file to keep the change in,
// and renaming a new one over the name would replace the node itself.
int Display::save()
{
    std::vector<SavedImage> images;
    bool changed = false;
    const auto outputs = service_.outputs();
    // The index counts absent outputs too, since it must match the description's list: with output
    // 0 absent, the image of the next one is stored at index 1.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const SimOutput &output = *outputs[i];
        if (!output.eeprom)
            continue;
        const auto bytes = output.eeprom->contents();
        // Compared with the image as loaded, not by whether a write took place, so a byte changed
        // and then put back causes no save.
        const bool differs = !std::equal(bytes.begin(), bytes.end(), output.initial_image.begin(),
                                         output.initial_image.end());
        changed = changed || differs;
        // When the description lists no outputs, unchanged images are collected as well, because
        // the new list must hold them all once any of them has changed.
        if (differs || !loaded_.outputs_listed)
            images.push_back(SavedImage{i, output.port, bytes});
    }
    if (!changed)
        return 0;
    // Stands as the fault unless the description came from a regular file, in which case the
    // result of the replacement takes its place.
    std::string fault = "not a regular file";
    if (loaded_.regular_file) {
        store_images(loaded_.document, loaded_.outputs_listed, images);
        fault = replace_file(file_path_, loaded_.document.dump(2) + "\n");
    }
    if (fault.empty())
        return 0;
    std::fprintf(stderr, "ddcedid-sim: display file %s: cannot save the EEPROM contents: %s\n",
                 escape_controls(file_path_).c_str(), fault.c_str());
    return 1;
}

LoadedDisplay builtin_loaded()
{
    LoadedDisplay loaded;
    loaded.config = builtin_display_config();
    return loaded;
}

// Built on first use, so calls work without any load before them. The pointer itself is returned
// by reference, so that reset() and install() can exchange the display; a reference to the old
// display is dead after that.
std::unique_ptr<Display> &current()
{
    static std::unique_ptr<Display> display = std::make_unique<Display>(builtin_loaded(), std::string());
    return display;
}

// Accepts a null fault for callers that want only the status.
int fail_with(const std::string &text, std::string *fault)
{
    if (fault != nullptr)
        *fault = escape_controls(text);
    return 1;
}

// The observers are opened on the new display while the old one is still current; the exchange
// comes last, so a fault leaves current() untouched.
int install(LoadedDisplay loaded, std::string file_path, std::unique_ptr<DisplayLock> lock, std::string *fault)
{
    auto display = std::make_unique<Display>(std::move(loaded), std::move(file_path), std::move(lock));
    const std::string opened = display->open_observers();
    if (!opened.empty())
        return fail_with(opened, fault);
    current() = std::move(display);
    return 0;
}

} // namespace

namespace virtual_display {

void reset()
{
    current() = std::make_unique<Display>(builtin_loaded(), std::string());
}

std::string load_file(const std::string &path, const std::vector<std::string> &run_files)
{
    std::string fault;
    // The display in place may hold the lock on this very file, and loading it again would then be
    // refused.
    current()->release_lock();
    auto lock = std::make_unique<DisplayLock>();
    // Each step runs only if those before it left no fault. The lock comes first, so that the
    // contents read are still the file's when they are saved; the observer check comes before
    // install(), which creates the log and the trace.
    std::string text = lock->take(path);
    LoadedDisplay loaded;
    if (text.empty())
        text = load_display_file(path, loaded);
    if (text.empty())
        text = check_observer_files(loaded.config, path, run_files);
    if (!text.empty()) {
        fail_with(text, &fault);
        return fault;
    }
    // The absolute path keeps the later save on the same file if the working directory changes.
    // The status is not needed, since a failure fills in the fault.
    install(std::move(loaded), std::filesystem::absolute(path).string(), std::move(lock), &fault);
    return fault;
}

int load_json(std::string_view text, std::string *fault, const std::string &base_dir)
{
    LoadedDisplay loaded;
    const std::string parsed = parse_display_description(text, base_dir, loaded);
    if (!parsed.empty())
        return fail_with(parsed, fault);
    // The empty path is what makes finish() skip the save, and with no file to protect there is no
    // lock.
    return install(std::move(loaded), std::string(), nullptr, fault);
}

int finish()
{
    return current()->finish();
}

std::optional<std::vector<std::uint8_t>> eeprom(std::uint16_t port)
{
    const SimOutput *output = current()->service().output(port);
    if (output == nullptr || !output->eeprom)
        return std::nullopt;
    // A copy, so the caller's bytes outlast later writes and a change of display.
    const auto bytes = output->eeprom->contents();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::uint16_t> ports()
{
    std::vector<std::uint16_t> list;
    for (const auto &output : current()->service().outputs())
        list.push_back(output->port);
    // The service keeps the order of the description, so a position in this list is not an
    // output's index there.
    std::sort(list.begin(), list.end());
    return list;
}

std::optional<BusLevels> bus_levels(std::uint16_t port)
{
    const SimOutput *output = current()->service().output(port);
    if (output == nullptr)
        return std::nullopt;
    return BusLevels{output->bus.scl(), output->bus.sda()};
}

std::uint64_t clock_us()
{
    return current()->clock().now_us();
}

std::uint64_t call_count()
{
    return current()->service().calls();
}

} // namespace virtual_display

void platform_sci_call(SciRequest *regs)
{
    current()->call(*regs);
}

void wait_ms(unsigned n)
{
    current()->wait(n);
}
