// The argument list a DOS program's main receives, built from the command
// tail in its program segment prefix.
#pragma once

constexpr int most_arguments = 128;
constexpr unsigned argument_text_size = 3072;

struct ArgumentList {
    int count;
    char *words[most_arguments + 1]; // null after the last
    char text[argument_text_size];
    unsigned text_used;
};

// argv[0] of the program (its name), defined by each program.
extern const char dos_program_name[];

// Splits the command tail into words at white space; double quotes group
// words and are removed. A word beginning with @ is replaced by the words of
// the file it names, up to a Ctrl-Z (the word stays as it is when no file has
// the name; one inside such a file, a device or a file that cannot be read
// ends the program with status 1). The word /? becomes --help. An unquoted
// word holding *, ? or [ is replaced by the names of the files it matches, in
// sorted order (unchanged when none does). More arguments than the list
// holds end the program with status 1.
ArgumentList *build_argument_list();

// Adds one word; exits with status 1 when the list is full.
void add_argument(ArgumentList *list, const char *word, unsigned length);
