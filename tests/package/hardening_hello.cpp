// The smallest program built with this build's flags: what hardening-check
// finds missing here is missing from any program the flags make. It prints
// through printf and copies a string, so that a fortified build has checked
// functions to show.
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    char name[64] = "";
    if (argc > 0)
        std::strncpy(name, argv[0], sizeof name - 1);
    std::printf("hello from %s\n", name);
    return 0;
}
