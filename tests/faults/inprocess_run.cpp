/*
 * Runs the program in this process with descriptors 1 and 2 pointing at two memory files. The
 * constructor swaps the descriptors, each run empties the files, loads the display, calls the
 * program and reads the files back, and the destructor restores the saved descriptors. Stdio
 * buffers are flushed at every switch, so that no text lands on the wrong side.
 */
#include "inprocess_run.h"

#include <cstdio>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "run/run.h"
#include "virtual_display.h"

namespace {

void rewind_fd(int fd)
{
    (void)!ftruncate(fd, 0);
    // The descriptor shares its offset with standard output or error through dup2. Without the
    // seek, a run after one that printed 300 bytes would start writing at offset 300 and leave 300
    // zero bytes in front.
    lseek(fd, 0, SEEK_SET);
}

std::string contents(int fd)
{
    struct stat st {};
    fstat(fd, &st);
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    return text;
}

} // namespace

InProcessRunner::InProcessRunner()
    : out_fd_(memfd_create("ddcedid-out", 0)), err_fd_(memfd_create("ddcedid-err", 0)),
      saved_out_(dup(STDOUT_FILENO)), saved_err_(dup(STDERR_FILENO))
{
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out_fd_, STDOUT_FILENO);
    dup2(err_fd_, STDERR_FILENO);
}

InProcessRunner::~InProcessRunner()
{
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out_, STDOUT_FILENO);
    dup2(saved_err_, STDERR_FILENO);
    close(saved_out_);
    close(saved_err_);
    close(out_fd_);
    close(err_fd_);
}

InProcessResult InProcessRunner::run(std::string_view display_json, const std::vector<std::string> &args)
{
    InProcessResult result;
    std::fflush(stdout);
    std::fflush(stderr);
    rewind_fd(out_fd_);
    rewind_fd(err_fd_);
    // A refused description returns with status still -1 and no EEPROM.
    if (virtual_display::load_json(display_json, &result.display_fault) != 0)
        return result;
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    // The closing null is not counted in argc, just as for main().
    argv.push_back(nullptr);
    const ParsedCommandLine line = read_command_line(static_cast<int>(args.size()), argv.data());
    result.status = ddcedid_run(&line);
    virtual_display::finish();
    std::fflush(stdout);
    std::fflush(stderr);
    console_release_interrupts();
    result.eeprom = virtual_display::eeprom(0);
    result.out = contents(out_fd_);
    result.err = contents(err_fd_);
    return result;
}
