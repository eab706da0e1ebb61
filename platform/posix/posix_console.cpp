#include "console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace {

bool interrupts_held = false;
sigset_t held_signals;
sigset_t signals_before;

bool progress_showing = false;
bool stdout_wrapped = false;
int stderr_is_terminal = -1; // not asked yet
// Set when text already handed to standard output could not be written.
bool output_lost = false;
int output_errno = 0;

bool progress_wanted()
{
    if (stderr_is_terminal < 0)
        stderr_is_terminal = isatty(STDERR_FILENO) ? 1 : 0;
    return stderr_is_terminal == 1;
}

void note_output_failure(int error)
{
    if (!output_lost)
        output_errno = error;
    output_lost = true;
}

// A closed descriptor 0, 1 or 2 would be handed to the next file the program
// opens, and the program's messages would go into it. Each is given
// /dev/null opened for reading only, so writes to it fail and are reported.
void occupy_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int null_fd = open("/dev/null", O_RDONLY);
        if (null_fd >= 0 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
}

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
        if (n < 0 && errno == EINTR)
            continue;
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
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        note_output_failure(errno);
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
    if (interrupts_held)
        return;
    // Every signal that can be held, but those a fault of the program itself
    // raises: held, they would not stop it.
    sigfillset(&held_signals);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&held_signals, fault);
    sigprocmask(SIG_BLOCK, &held_signals, &signals_before);
    interrupts_held = true;
}

void console_begin_run()
{
    occupy_standard_descriptors();
    // A reader that went away must fail the write, not end the run.
    std::signal(SIGPIPE, SIG_IGN);
}

int console_finish_output()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        note_output_failure(errno);
    if (!output_lost)
        return 0;
    std::fprintf(stderr, "standard output could not be written: %s\n", std::strerror(output_errno));
    return 1;
}

void console_release_interrupts()
{
    std::fflush(stdout);
    if (!interrupts_held)
        return;
    interrupts_held = false;
    sigprocmask(SIG_SETMASK, &signals_before, nullptr);
}

void console_show_progress(int bytes_written, int bytes_total)
{
    if (!progress_wanted())
        return;
    wrap_stdout();
    std::fflush(stdout);
    char line[64];
    const int length = std::snprintf(line, sizeof line, "\r\033[K%d of %d bytes written", bytes_written,
                                     bytes_total);
    if (length > 0)
        (void)!write(STDERR_FILENO, line, static_cast<size_t>(length));
    progress_showing = true;
}

void console_clear_progress()
{
    erase_progress_line();
}
