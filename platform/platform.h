// The seam between the program and the display hardware.
//
// Everything above this header reaches the display only through the serial
// control call and the millisecond wait. Each backend (the virtual display,
// Linux i2c-dev, and on DOS the video BIOS called from real mode) provides
// the four functions of the run below, and the optional services after
// them: the output listing, the fast bus, a named bus, the program's own
// texts and the kernel's EDID override (as stubs where it has no use for
// them). The file functions at the
// end are the system's, not the display's: one implementation serves every
// POSIX backend (platform/posix/), another DOS.
//
// The error conventions: the portable core (front/, ddc/) prints one line on
// standard output and returns nonzero; a backend's own faults (a system call
// that failed, a description that cannot be used) are one line on standard
// error, made from the reason the host code returns.
#pragma once

#include <cstddef>
#include <cstdint>

// Register image of one video BIOS serial control call (int 10h, AX = 4F15h).
struct SciRequest {
    std::uint16_t ax;
    std::uint16_t bx;
    std::uint16_t cx;
    std::uint16_t dx;
};

// AX passed in: VBE function 4F15h, serial control.
constexpr std::uint16_t sci_function = 0x4F15;
// AX returned: exactly 004Fh is success; every other value is failure, and
// the backends here answer 014Fh.
constexpr std::uint16_t sci_success = 0x004F;
constexpr std::uint16_t sci_failure = 0x014F;

// Subfunction codes passed in BL.
enum SciSubfunction : std::uint16_t {
    sci_report_capabilities = 0x10,
    sci_begin_control = 0x11,
    sci_end_control = 0x12,
    sci_write_scl = 0x13,
    sci_write_sda = 0x14,
    sci_read_sda = 0x16,
};

// Issues the serial control call with the registers as loaded; every general
// register comes back in the same image.
void platform_sci_call(SciRequest *regs);

// Waits n milliseconds: blocks on a real clock, advances the virtual
// display's counter on its virtual clock. A wait of 0 makes no call.
void wait_ms(unsigned n);

// The files a run reads or creates besides the display: the EDID file of -f
// or -c and the -s backup, each null when the command line gives none.
struct PlatformRunFiles {
    const char *edid_file;
    const char *backup;
};

// Prepares the backend before the run (loads a display description, say),
// told the run's files so that it can keep clear of them. Returns 0, or
// nonzero after printing one line on standard error.
int platform_begin(const PlatformRunFiles *files);

// Ends the backend after the run, whatever its status (saves state, say).
// Returns 0, or nonzero after printing one line on standard error: what the
// run did was not kept, and the run fails.
int platform_end();

// ---------------------------------------------------------------------------
// Optional services. A backend that has no use for one still provides it, as
// the small stub its comment describes.

enum class OutputState { connected, disconnected, unknown };

// One display output as the system knows it without touching its bus.
struct PlatformOutput {
    unsigned number;    // the -m number that selects it
    char connector[64]; // "card0-HDMI-A-1", cut to fit
    char adapter[32];   // "i2c-5", cut to fit
    OutputState state;
    std::size_t edid_length; // bytes of EDID the system holds for it; 0 if none
    std::uint8_t edid[256];  // the first of them: a base block and one extension
    // Bytes 0 and 1 (tag, revision) of each extension block held, the first
    // extension block's first: (edid_length / 128 - 1) of them, up to 255.
    std::uint8_t extension_kinds[255][2];
    bool unlinked; // a bus no connector names: number is the --bus N that selects it
};

// Hands each output in -m order to show, making no serial control call.
// Returns 0 (show not called when there is no output), or nonzero after
// printing one line on standard error. A backend with no view of its
// outputs besides the bus (the video BIOS) returns platform_outputs_on_bus
// and prints nothing: the front end then reads each output's EDID itself.
using PlatformOutputShow = void (*)(const PlatformOutput *output);
constexpr int platform_outputs_on_bus = 2;
int platform_list_outputs(PlatformOutputShow show);

// Asks for the fast bus before the channel is opened: on a bus that an
// adapter clocks by itself the waits that only pace line operations are
// skipped, and an EEPROM write cycle is awaited by acknowledge polling.
// Returns 0 when the backend switched, nonzero when it has no fast bus and
// every wait stays as it is (a stub returns 1 and prints nothing).
int platform_fast_bus();

// Serves the run from the I2C adapter numbered `adapter` (--bus N) as its
// only output, number 0, instead of the outputs the backend finds itself.
// The backend checks that it is a display's bus when the outputs are first
// needed, before any transfer. Returns 0, or nonzero when the backend has no
// such buses (a stub returns 1 and prints nothing).
int platform_name_bus(unsigned adapter);

// How the program's own lines speak of it on this platform: its name in a
// message that names the program ("ddcedid"; "DDCEDID" on DOS), and the
// help's lines for -l (which may or may not touch a display) and for the
// words that ask for the help.
struct PlatformTexts {
    const char *program;
    const char *list_help;
    const char *help_help;
};
const PlatformTexts *platform_texts();

// Gives the kernel `length` bytes, a whole EDID read from file_name, as the
// EDID of output `output` in place of the one it reads from the display, or
// with bytes null takes such an override back; the display's EEPROM is not
// touched. Prints what the kernel then reports for the output. Returns 0, 1
// after saying why, or platform_no_override (a stub, printing nothing) where
// the system has no kernel that takes one.
constexpr int platform_no_override = 2;
int platform_override_edid(std::int32_t output, const std::uint8_t *bytes, std::size_t length,
                           const char *file_name);

// ---------------------------------------------------------------------------
// Files a run creates, which must never replace one that is there already.

// Whether anything has this name already: a file, a folder, a device, or a
// link, even one that leads nowhere.
bool platform_name_taken(const char *name);

// Whether the system would create a file of exactly this name: a name that
// the file system would change (cut to another name, say) or that it reads
// as a pattern is refused. Returns 0, or nonzero after printing one line on
// standard output.
int platform_check_new_name(const char *name);

// Whether the two names lead to the same file, or would once the one that
// is not there yet is created: links (a dangling one too) are followed and
// the folders resolved.
bool platform_same_file(const char *first, const char *second);

// Creates the file `name` holding the `length` bytes, and never replaces
// anything: the bytes go to a new temporary file beside it, created
// exclusively, which takes the name only if the name is still free. Returns
// 0, or nonzero after printing one line on standard error; a failed save
// leaves nothing at the name and no temporary file.
int platform_save_new_file(const char *name, const std::uint8_t *bytes, std::size_t length);
