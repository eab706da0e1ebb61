#include "argument_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command_words.h"
#include "wildcards.h"

namespace {

// The command tail in the program segment prefix: a length byte at 80h, the
// text from 81h, ended by CR.
constexpr unsigned command_tail_at = 0x80;
constexpr unsigned command_tail_most = 127;
constexpr unsigned response_file_most = 4096;

ArgumentList arguments;
char response_text[response_file_most];

[[noreturn]] void too_many_arguments()
{
    std::fprintf(stderr, "too many arguments\n");
    std::exit(1);
}

void add_word(ArgumentList *list, const CommandWord &word)
{
    if (!word.quoted && has_wildcard(word.text) && add_matching_files(list, word.text) > 0)
        return;
    add_argument(list, word.text, word.length);
}

void add_words(ArgumentList *list, const char *text, unsigned size, bool expand_files);

// The words of the named file in place of @name; the word itself when the
// file does not open. A response file does not name further ones.
void add_response_file(ArgumentList *list, const CommandWord &word)
{
    std::FILE *file = std::fopen(word.text + 1, "rb");
    if (file == nullptr) {
        add_argument(list, word.text, word.length);
        return;
    }
    unsigned size = 0;
    for (int c = std::getc(file); c != EOF; c = std::getc(file)) {
        if (size == response_file_most) {
            std::fprintf(stderr, "response file %s is too long\n", word.text + 1);
            std::exit(1);
        }
        response_text[size++] = static_cast<char>(c);
    }
    std::fclose(file);
    add_words(list, response_text, size, false);
}

void add_words(ArgumentList *list, const char *text, unsigned size, bool expand_files)
{
    static CommandWord word;
    unsigned at = 0;
    while (next_command_word(text, size, &at, &word)) {
        if (word.cut) {
            std::fprintf(stderr, "argument too long: %.40s...\n", word.text);
            std::exit(1);
        }
        if (expand_files && !word.quoted && word.text[0] == '@')
            add_response_file(list, word);
        else
            add_word(list, word);
    }
}

} // namespace

void add_argument(ArgumentList *list, const char *word, unsigned length)
{
    if (list->count == most_arguments || list->text_used + length + 1 > argument_text_size)
        too_many_arguments();
    char *copy = list->text + list->text_used;
    std::memcpy(copy, word, length);
    copy[length] = '\0';
    list->text_used += length + 1;
    list->words[list->count++] = copy;
    list->words[list->count] = nullptr;
}

ArgumentList *build_argument_list()
{
    const unsigned char *tail = reinterpret_cast<const unsigned char *>(command_tail_at);
    char text[command_tail_most];
    unsigned size = 0;
    for (unsigned i = 0; i < tail[0] && i < command_tail_most && tail[1 + i] != '\r'; ++i)
        text[size++] = static_cast<char>(tail[1 + i]);
    arguments.count = 0;
    arguments.text_used = 0;
    add_argument(&arguments, dos_program_name, static_cast<unsigned>(std::strlen(dos_program_name)));
    add_words(&arguments, text, size, true);
    return &arguments;
}
