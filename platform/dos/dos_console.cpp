// Holding Ctrl-C and Ctrl-Break during a write, and the count of bytes
// written on the console, on DOS.
//
// DOS calls int 23h when it sees Ctrl-C (or a Ctrl-Break the BIOS reported
// through int 1Bh) during its own calls; while held, both vectors point at
// a handler that only notes the key and returns, so the run goes on.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "dos_calls.h"
#include "dos_errors.h"
#include "runtime.h"
#include "vectors.h"

extern "C" {
volatile std::uint8_t dos_break_seen = 0;
void dos_break_handler();
}

asm(R"(
    .text
    .globl dos_break_handler
dos_break_handler:
    movb $1, %cs:dos_break_seen
    iretw
)");

namespace {

constexpr std::uint8_t ctrl_c_vector = 0x23;
constexpr std::uint8_t ctrl_break_vector = 0x1B;

bool interrupts_held = false;

// The BIOS keeps int 1Bh after the program ends: the runtime puts both back
// on every way out as well (dos_terminate).
void restore_vectors()
{
    if (!interrupts_held)
        return;
    interrupts_held = false;
    dos_give_back_vector(ctrl_c_vector);
    dos_give_back_vector(ctrl_break_vector);
}

bool progress_showing = false;
int progress_length = 0;

// The count is a courtesy on the console: a write of it that fails or is
// cut short changes nothing in the run, and is not retried.
void write_error_text(const char *text, int length)
{
    dos_write(2, text, static_cast<std::uint16_t>(length));
}

} // namespace

// DOS hands every program its standard handles and has no signals.
void console_begin_run() {}

// A short write (a full disk) or a failed one marks standard output in error.
int console_finish_output()
{
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return 0;
    std::fprintf(stderr, "standard output could not be written: %s\n",
                 dos_error_text(runtime_error_code(stdout)));
    return 1;
}

void console_hold_interrupts()
{
    if (interrupts_held)
        return;
    dos_take_vector(ctrl_c_vector, dos_break_handler);
    dos_take_vector(ctrl_break_vector, dos_break_handler);
    interrupts_held = true;
}

// A key held back ends the program now, as it would have at once: with
// status 1, since the run did not end by itself.
void console_release_interrupts()
{
    std::fflush(stdout);
    restore_vectors();
    if (dos_break_seen != 0)
        std::exit(1);
}

void console_show_progress(int bytes_written, int bytes_total)
{
    if (!dos_is_console(2))
        return;
    std::fflush(stdout);
    runtime_before_stdout = console_clear_progress;
    char line[48];
    const int length = std::snprintf(line, sizeof line, "\r%d of %d bytes written", bytes_written, bytes_total);
    write_error_text(line, length);
    progress_showing = true;
    progress_length = length - 1;
}

void console_clear_progress()
{
    if (!progress_showing)
        return;
    progress_showing = false;
    static const char blanks[] = "\r                                                ";
    write_error_text(blanks, progress_length + 1);
    write_error_text("\r", 1);
}
