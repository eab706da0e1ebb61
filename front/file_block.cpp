#include "file_block.h"

#include <cstdio>

#include "edid_file.h"

int load_file_block(const RunOptions *options, EdidBlock *file)
{
    long tokens_read = 0;
    switch (edid_load_file(options->file_name, file, &tokens_read)) {
    case edid_file_ok:
        return 0;
    case edid_file_short:
        // Writing or comparing a block that no file fully held would be a lie.
        std::printf("Error reading filename %s - only %li of 128 EDID bytes found\n",
                    options->file_name, tokens_read);
        return 1;
    default:
        std::printf("Error opening filename %s\n", options->file_name);
        return 1;
    }
}
