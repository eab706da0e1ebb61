#include "argument_list.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command_words.h"
#include "dos_errors.h"
#include "runtime.h"
#include "wildcards.h"

namespace {

// The command tail in the program segment prefix: a length byte at 80h, the
// text from 81h, ended by CR.
constexpr unsigned command_tail_at = 0x80;
constexpr unsigned command_tail_most = 127;
constexpr unsigned response_file_most = 2048;

constexpr int end_of_text = 0x1A;

ArgumentList arguments;

// The DOS way of asking for help, /? exactly as written, is the program's
// --help.
const char help_option[] = "--help";

bool is_help_word(const CommandWord &word)
{
    return !word.quoted && word.length == 2 && word.text[0] == '/' && word.text[1] == '?';
}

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

void add_words(ArgumentList *list, const char *text, unsigned size, const char *response_file);

[[noreturn]] void refuse_response_file(const char *name, const char *reason)
{
    std::fprintf(stderr, "response file %s: %s\n", name, reason);
    std::exit(1);
}

// The text of a response file up to its end or its first Ctrl-Z (1Ah),
// which ends a DOS text file; returns its size.
unsigned read_response_file(std::FILE *file, const char *name, char (&response_text)[response_file_most])
{
    unsigned size = 0;
    for (int c = std::getc(file); c != EOF && c != end_of_text; c = std::getc(file)) {
        if (size == response_file_most) {
            std::fprintf(stderr, "response file %s: more than %u bytes, the most one may hold\n", name,
                         response_file_most);
            std::exit(1);
        }
        response_text[size++] = static_cast<char>(c);
    }
    if (std::ferror(file) != 0)
        refuse_response_file(name, dos_error_text(runtime_error_code(file)));
    return size;
}

// The words of the named file in place of @name; the word itself when no
// file has the name. A name that is there but does not open, or that is a
// device (CON would wait for the keyboard), is refused.
void add_response_file(ArgumentList *list, const CommandWord &word)
{
    // The name outlives the word, which the file's words reuse.
    char name[sizeof word.text];
    std::snprintf(name, sizeof name, "%s", word.text + 1);
    std::FILE *file = std::fopen(name, "rb");
    if (file == nullptr) {
        if (errno != dos_error_file_not_found && errno != dos_error_path_not_found)
            refuse_response_file(name, dos_file_error_text(name, static_cast<std::uint16_t>(errno)));
        add_argument(list, word.text, word.length);
        return;
    }
    // On the stack, which is all but empty at start-up: the run needs the
    // room in the segment for its blocks.
    char response_text[response_file_most];
    const unsigned size = read_response_file(file, name, response_text);
    std::fclose(file);
    add_words(list, response_text, size, name);
}

// An unquoted word beginning with @ names a response file. Inside one (the
// one named response_file, null outside) such a word is refused, never
// passed on or dropped.
void add_words(ArgumentList *list, const char *text, unsigned size, const char *response_file)
{
    const bool in_response_file = response_file != nullptr;
    static CommandWord word;
    unsigned at = 0;
    while (next_command_word(text, size, &at, &word)) {
        if (word.cut) {
            std::fprintf(stderr, "argument too long: %.40s...\n", word.text);
            std::exit(1);
        }
        const bool names_file = !word.quoted && word.text[0] == '@';
        if (names_file && in_response_file) {
            std::fprintf(stderr, "response file %s names another one, %s: not allowed\n", response_file,
                         word.text);
            std::exit(1);
        }
        if (names_file) {
            add_response_file(list, word);
        } else if (!in_response_file && is_help_word(word)) {
            add_argument(list, help_option, sizeof help_option - 1);
        } else {
            add_word(list, word);
        }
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
    add_words(&arguments, text, size, nullptr);
    return &arguments;
}
