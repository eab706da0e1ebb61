// Writes the built-in display's EDID block for one output (0 or 1) to
// standard output as raw bytes, for edid-decode to check.
#include <cstdio>
#include <cstring>

#include "builtin_edid.h"

int main(int argc, char **argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "0") != 0 && std::strcmp(argv[1], "1") != 0)) {
        std::fprintf(stderr, "usage: dump_builtin_edid 0|1\n");
        return 2;
    }
    const EdidImage &block = builtin_edid(argv[1][0] == '1' ? 1u : 0u);
    return std::fwrite(block.data(), 1, block.size(), stdout) == block.size() ? 0 : 1;
}
