/*
 * Starts a program with its standard output on a pipe, drains that pipe to the end, then reaps the
 * child and takes CPU time and peak memory from the same wait. The wall time spans fork to
 * reaping, so process start and exit count too.
 */
#include "measured_run.h"

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double to_ms(const timeval &t)
{
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

[[noreturn]] void exec_child(const std::string &path, const std::vector<std::string> &args, int out_fd)
{
    dup2(out_fd, STDOUT_FILENO);
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0)
        dup2(null_fd, STDIN_FILENO);
    unsetenv("DDCEDID_DISPLAY");
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // Reached only when execv fails; exit would instead flush stdio buffers copied from the parent
    // into the pipe.
    _exit(127);
}

std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

std::string last_line(std::string text)
{
    // Trailing line feeds go first, so "a\nb\n\n" gives "b" and not an empty line.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const std::string::size_type cut = text.rfind('\n');
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

} // namespace

RunFigures measure_run(const std::string &path, const std::vector<std::string> &args)
{
    RunFigures figures;
    int out_pipe[2];
    if (pipe(out_pipe) != 0)
        return figures;
    const double start = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        close(out_pipe[0]);
        exec_child(path, args, out_pipe[1]);
    }
    // While the parent keeps this write end open, read_all never sees end of file.
    close(out_pipe[1]);
    // Drained before the wait: a child blocked on a full pipe would never exit.
    const std::string out = read_all(out_pipe[0]);
    close(out_pipe[0]);
    int wait_status = 0;
    rusage usage{};
    wait4(pid, &wait_status, 0, &usage);
    figures.wall_ms = now_ms() - start;
    figures.cpu_ms = to_ms(usage.ru_utime) + to_ms(usage.ru_stime);
    figures.peak_kib = usage.ru_maxrss;
    if (WIFEXITED(wait_status))
        figures.status = WEXITSTATUS(wait_status);
    figures.last_line = last_line(out);
    return figures;
}
