/*
 * Keeps a progress count on standard error from mixing with standard output, and blocks three
 * termination signals between hold and release. Showing a count on a terminal swaps stdout for a
 * stream whose writes go through write_stdout, which wipes the count before the text appears.
 * progress_showing links the two sides: showing a count sets it and erasing clears it.
 */
#include "console.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

bool interrupts_held = false;
sigset_t held_signals;
sigset_t signals_before;

bool progress_showing = false;
bool stdout_wrapped = false;

void erase_progress_line()
{
    if (!progress_showing)
        return;
    static const char erase[] = "\r\033[K";
    (void)!write(STDERR_FILENO, erase, sizeof erase - 1);
    progress_showing = false;
}

// Standard output passes through here once a count has been shown, so that
// the count is gone before any of the program's own text appears.
ssize_t write_stdout(void *, const char *data, size_t size)
{
    erase_progress_line();
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(STDOUT_FILENO, data + done, size - done);
        if (n <= 0)
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

void wrap_stdout()
{
    if (stdout_wrapped)
        return;
    // Text still in the old stream must go out now, or it would appear after text written to the
    // new one.
    std::fflush(stdout);
    cookie_io_functions_t functions{};
    functions.write = write_stdout;
    std::FILE *wrapped = fopencookie(nullptr, "w", functions);
    if (wrapped == nullptr)
        return;
    std::setvbuf(wrapped, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    stdout = wrapped;
    stdout_wrapped = true;
}

} // namespace

void console_hold_interrupts()
{
    // A second hold would overwrite signals_before with a mask that already blocks these signals,
    // and release could not bring the earlier one back.
    if (interrupts_held)
        return;
    sigemptyset(&held_signals);
    sigaddset(&held_signals, SIGINT);
    sigaddset(&held_signals, SIGTERM);
    sigaddset(&held_signals, SIGHUP);
    sigprocmask(SIG_BLOCK, &held_signals, &signals_before);
    interrupts_held = true;
}

void console_release_interrupts()
{
    // Flushed while the signals are still blocked: a pending one is delivered as the mask is
    // restored and may end the process with text still buffered.
    std::fflush(stdout);
    if (!interrupts_held)
        return;
    interrupts_held = false;
    sigprocmask(SIG_SETMASK, &signals_before, nullptr);
}

void console_show_progress(int bytes_written, int bytes_total)
{
    if (!isatty(STDERR_FILENO))
        return;
    wrap_stdout();
    std::fflush(stdout);
    char line[64];
    const int length = std::snprintf(line, sizeof line, "\r\033[K%d of %d bytes written",
                                     bytes_written, bytes_total);
    if (length > 0)
        (void)!write(STDERR_FILENO, line, static_cast<size_t>(length));
    progress_showing = true;
}

void console_clear_progress()
{
    erase_progress_line();
}
