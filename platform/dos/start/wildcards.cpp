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

// The most names one pattern may match, however many arguments the list
// still takes.
constexpr int most_found_names = most_arguments;

// The names the pattern matches, counted before any is added: more than
// most_found_names end the program before any is added.
void count_found_names(const char *path, const char *name_pattern)
{
    int count = 0;
    for (bool more = find_first(path); more; more = find_next()) {
        if (wildcard_match(name_pattern, find_data.name) && ++count > most_found_names) {
            std::fprintf(stderr, "too many file names match\n");
            std::exit(1);
        }
    }
}

// Sorts the words from `first` on, which share one folder part, so by
// their names. The words are the list's own copies, so no names are held
// on the stack of the start-up while a response file's text is there too.
void sort_words(ArgumentList *list, int first)
{
    char **words = list->words;
    for (int i = first + 1; i < list->count; ++i) {
        char *moving = words[i];
        int j = i;
        for (; j > first && std::strcmp(words[j - 1], moving) > 0; --j)
            words[j] = words[j - 1];
        words[j] = moving;
    }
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
    count_found_names(path, name_pattern);
    const int first = list->count;
    for (bool more = find_first(path); more; more = find_next()) {
        if (!wildcard_match(name_pattern, find_data.name))
            continue;
        std::strcpy(path + folder_length, find_data.name);
        add_argument(list, path, static_cast<unsigned>(std::strlen(path)));
        std::strcpy(path + folder_length, "*.*");
    }
    sort_words(list, first);
    return list->count - first;
}
