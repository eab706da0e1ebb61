#include "edid_any_file.h"

#include <cstdio>

namespace {

EdidFileStatus read_binary(std::FILE *file, std::int32_t *entries, int count,
                           EdidFileReport *report)
{
    report->tokens_read = 0;
    report->first_bad_token = -1;
    int c = 0;
    while (report->tokens_read < count && (c = std::getc(file)) != EOF)
        entries[report->tokens_read++] = c;
    if (std::ferror(file) != 0)
        return edid_file_cannot_open;
    return report->tokens_read == count ? edid_file_ok : edid_file_short;
}

} // namespace

EdidFileStatus edid_load_any_file(const char *file_name, std::int32_t *entries, int count,
                                  EdidFileReport *report)
{
    std::FILE *file = std::fopen(file_name, "rb");
    if (file == nullptr)
        return edid_file_cannot_open;
    const int first = std::getc(file);
    EdidFileStatus status;
    if (first != EOF && std::ungetc(first, file) == EOF)
        status = edid_file_cannot_open;
    else if (first == 0x00)
        status = read_binary(file, entries, count, report);
    else
        status = edid_read_text(file, entries, count, report);
    std::fclose(file);
    return status;
}
