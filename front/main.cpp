#include "console.h"
#include "platform.h"
#include "run/run.h"

namespace {

// Output that never reached its reader is a failed run.
int finish(int status)
{
    return console_finish_output() != 0 ? 1 : status;
}

} // namespace

int main(int argc, char **argv)
{
    console_begin_run();
    const ParsedCommandLine line = read_command_line(argc, argv);
    const int answered = ddcedid_answer_information(&line);
    if (answered >= 0) {
        // An edit holds a Ctrl-C while it saves its file, as a run does.
        const int status = finish(answered);
        console_release_interrupts();
        return status;
    }
    // A refused command line is refused before the backend even starts: no
    // display description is read, no call log or trace made.
    if (line.status != command_line_ok)
        return finish(ddcedid_run(&line));
    const RunOptions &options = line.options;
    const PlatformRunFiles files{options.update || options.compare ? options.file_name : nullptr,
                                 options.save_name};
    if (platform_begin(&files) != 0)
        return 1;
    int status = ddcedid_run(&line);
    status = platform_end() != 0 ? 1 : status;
    status = finish(status);
    // A Ctrl-C held back during a write takes effect only now.
    console_release_interrupts();
    return status;
}
