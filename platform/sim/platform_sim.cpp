// platform_begin and platform_end for the virtual display: the display is
// described by the file that DDCEDID_DISPLAY names, or is the built-in one.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform.h"
#include "virtual_display.h"

int platform_begin()
{
    const char *path = std::getenv("DDCEDID_DISPLAY");
    if (path == nullptr || *path == '\0') {
        virtual_display::reset();
        return 0;
    }
    std::string fault;
    if (virtual_display::load_file(path, &fault) != 0) {
        std::fprintf(stderr, "ddcedid-sim: display file %s: %s\n", path, fault.c_str());
        return 1;
    }
    return 0;
}

void platform_end() { virtual_display::finish(); }
