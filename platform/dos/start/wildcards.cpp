#include "wildcards.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos_calls.h"
#include "wildcard_match.h"

namespace {

// The disk transfer area that find first / find next fill.
struct [[gnu::packed]] FindData {
    unsigned char reserved[21];
    unsigned char attribute;
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t size;
    char name[13];
};

constexpr std::uint16_t normal_files = 0x00; // read-only files included, hidden ones not

FindData find_data;

void set_transfer_area(FindData *data)
{
    const std::uint16_t ax = 0x1A00;
    asm volatile("int $0x21" : : "a"(ax), "d"(dos_offset(data)) : "memory");
}

bool find_first(const char *pattern)
{
    std::uint16_t ax = 0x4E00;
    bool carry = false;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(carry)
                 : "c"(normal_files), "d"(dos_offset(pattern))
                 : "memory");
    return !carry;
}

bool find_next()
{
    std::uint16_t ax = 0x4F00;
    bool carry = false;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry) : : "memory");
    return !carry;
}

const char *name_part(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    }
    return name;
}

constexpr int name_length = 13;

// The names that match, kept on the stack of the start-up (all but empty
// then) rather than in the segment the run needs for its blocks.
struct FoundNames {
    char names[most_arguments][name_length];
    int count;
};

void sort_found_names(const FoundNames &found, int *order)
{
    const auto &found_names = found.names;
    const int found_count = found.count;
    for (int i = 0; i < found_count; ++i)
        order[i] = i;
    for (int i = 1; i < found_count; ++i) {
        const int moving = order[i];
        int j = i;
        for (; j > 0 && std::strcmp(found_names[order[j - 1]], found_names[moving]) > 0; --j)
            order[j] = order[j - 1];
        order[j] = moving;
    }
}

void keep_found_name(FoundNames &found, const char *name)
{
    if (found.count == most_arguments) {
        std::fprintf(stderr, "too many file names match\n");
        std::exit(1);
    }
    std::strncpy(found.names[found.count], name, name_length - 1);
    found.names[found.count][name_length - 1] = '\0';
    ++found.count;
}

} // namespace

bool has_wildcard(const char *word)
{
    for (; *word != '\0'; ++word) {
        if (*word == '*' || *word == '?' || *word == '[')
            return true;
    }
    return false;
}

int add_matching_files(ArgumentList *list, const char *pattern)
{
    const char *name_pattern = name_part(pattern);
    const unsigned folder_length = static_cast<unsigned>(name_pattern - pattern);
    char path[300];
    std::memcpy(path, pattern, folder_length);
    std::strcpy(path + folder_length, "*.*");
    set_transfer_area(&find_data);
    FoundNames found;
    found.count = 0;
    for (bool more = find_first(path); more; more = find_next()) {
        if (wildcard_match(name_pattern, find_data.name))
            keep_found_name(found, find_data.name);
    }
    int order[most_arguments];
    sort_found_names(found, order);
    for (int i = 0; i < found.count; ++i) {
        std::strcpy(path + folder_length, found.names[order[i]]);
        add_argument(list, path, static_cast<unsigned>(std::strlen(path)));
    }
    return found.count;
}
