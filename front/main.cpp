#include <cstdio>

#include "console.h"
#include "platform.h"
#include "run.h"

int main(int argc, char **argv)
{
    if (platform_begin() != 0)
        return 1;
    const int status = ddcedid_run(argc, argv);
    platform_end();
    std::fflush(stdout);
    // A Ctrl-C held back during a write takes effect only now.
    console_release_interrupts();
    return status;
}
