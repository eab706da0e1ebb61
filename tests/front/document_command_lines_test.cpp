// Every command line the README and the man page show is one the program
// takes, and both documents list every option of the option table and every
// --set field, and no other.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command/command_line.h"
#include "command/usage.h"
#include "command_words.h"
#include "command/option_table.h"
#include "edid/set_fields.h"

namespace {

const std::string readme_path = DDCEDID_SOURCE_DIR "/README.md";
const std::string man_page_path = DDCEDID_SOURCE_DIR "/docs/ddcedid.1";

std::vector<std::string> read_lines(const std::string &path)
{
    std::ifstream in(path);
    EXPECT_TRUE(in) << path << " cannot be read";
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool starts_with(const std::string &text, const std::string &start)
{
    return text.compare(0, start.size(), start) == 0;
}

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A piece of a document that may hold a command line, and where it is.
struct Snippet {
    std::string where; // "README.md:57"
    std::string text;
};

// The lines of fenced code blocks, and the inline code spans of the other
// text (a span may run on over a line end, which Markdown reads as a blank).
std::vector<Snippet> markdown_snippets(const std::string &name, const std::vector<std::string> &lines)
{
    std::vector<Snippet> found;
    bool fenced = false;
    bool in_span = false;
    std::string span;
    int span_line = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (starts_with(trimmed(lines[i]), "```")) {
            fenced = !fenced;
            continue;
        }
        if (fenced) {
            found.push_back({name + ":" + std::to_string(number), lines[i]});
            continue;
        }
        if (trimmed(lines[i]).empty())
            in_span = false; // a span never crosses a paragraph
        for (char c : lines[i]) {
            if (c == '`') {
                if (in_span)
                    found.push_back({name + ":" + std::to_string(span_line), span});
                in_span = !in_span;
                span.clear();
                span_line = number;
            } else if (in_span) {
                span += c;
            }
        }
        if (in_span)
            span += ' ';
    }
    return found;
}

// Troff text as a reader sees it: \- a minus, font changes gone.
std::string troff_text(const std::string &line)
{
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            text += line[i];
        } else if (line[i + 1] == 'f' && i + 2 < line.size()) {
            i += 2; // \fB, \fI, \fR, \fP
        } else if (line[i + 1] == '(' && i + 3 < line.size()) {
            i += 3; // \(S2 and the like: no command line holds one
        } else if (line[i + 1] == '&') {
            i += 1;
        } else if (line[i + 1] == 'e') {
            text += '\\';
            i += 1;
        } else {
            text += line[i + 1]; // \- and the other escaped characters
            i += 1;
        }
    }
    return text;
}

// The lines between .nf and .fi, and the text of each .B line.
std::vector<Snippet> man_page_snippets(const std::vector<std::string> &lines)
{
    std::vector<Snippet> found;
    bool filled = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "ddcedid.1:" + std::to_string(i + 1);
        if (starts_with(lines[i], ".nf"))
            filled = false;
        else if (starts_with(lines[i], ".fi"))
            filled = true;
        else if (!filled)
            found.push_back({where, troff_text(lines[i])});
        else if (starts_with(lines[i], ".B "))
            found.push_back({where, troff_text(lines[i].substr(3))});
    }
    return found;
}

// How a command line is split into words: by a POSIX shell, or by the DOS
// program's start-up.
enum class Splitting { shell, dos };

struct CommandLine {
    Snippet snippet;
    Splitting splitting;
    std::vector<std::string> words; // the program's name first
};

// The program's name the snippet starts with ("$ " and "sudo " before it
// dropped), or an empty string when it starts with none.
std::string program_at_start(std::string *text)
{
    std::string rest = trimmed(*text);
    if (starts_with(rest, "$ "))
        rest = trimmed(rest.substr(2));
    if (starts_with(rest, "sudo "))
        rest = trimmed(rest.substr(5));
    for (const char *name : {"./build/ddcedid-sim", "ddcedid-sim", "ddcedid", "DDCEDID.COM", "DDCEDID"}) {
        const std::string program = name;
        if (starts_with(rest, program) && (rest.size() == program.size() || rest[program.size()] == ' ')) {
            *text = rest.substr(program.size());
            return program;
        }
    }
    return "";
}

bool ends_command(const std::string &word)
{
    return word == "&&" || word == "||" || word == "|" || word == ";" || word == ">" || word == ">>" ||
           word == "<" || starts_with(word, "#");
}

// Words as sh splits them: blanks outside quotes end a word, '...' and
// "..." are removed around what they hold, a backslash takes the next
// character as it is. The command ends at a comment, a pipe, a list or a
// redirection.
std::vector<std::string> shell_words(const std::string &text)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (quote != 0 && c != quote) {
            word += c;
        } else if (quote != 0) {
            quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
            in_word = true;
        } else if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word) {
                words.push_back(word);
                word.clear();
                in_word = false;
            }
        } else {
            if (!in_word && c == '#')
                break;
            word += c;
            in_word = true;
        }
    }
    for (std::size_t k = 0; k < words.size(); ++k)
        if (ends_command(words[k]))
            return std::vector<std::string>(words.begin(), words.begin() + static_cast<long>(k));
    return words;
}

// Words as the DOS program's start-up splits its command tail (double
// quotes group words and are removed; /? is --help). The command processor
// takes a redirection away before the program sees the tail.
std::vector<std::string> dos_words(const std::string &text)
{
    const std::string tail = text.substr(0, text.find_first_of("<>|"));
    std::vector<std::string> words;
    unsigned at = 0;
    CommandWord word{};
    while (next_command_word(tail.c_str(), static_cast<unsigned>(tail.size()), &at, &word))
        words.push_back(!word.quoted && std::string(word.text) == "/?" ? "--help" : word.text);
    return words;
}

// A placeholder for a number stands for one the program takes.
std::string filled_in(const std::string &word)
{
    return word == "N" ? "1" : word;
}

std::vector<CommandLine> command_lines(const std::vector<Snippet> &snippets)
{
    std::vector<CommandLine> found;
    for (const Snippet &snippet : snippets) {
        std::string rest = snippet.text;
        const std::string program = program_at_start(&rest);
        if (program.empty())
            continue;
        const Splitting splitting = starts_with(program, "DDCEDID") ? Splitting::dos : Splitting::shell;
        CommandLine line{snippet, splitting, {program}};
        for (const std::string &word : splitting == Splitting::dos ? dos_words(rest) : shell_words(rest))
            line.words.push_back(filled_in(word));
        found.push_back(line);
    }
    return found;
}

std::string shown(const CommandLine &line)
{
    std::string text;
    for (const std::string &word : line.words)
        text += (text.empty() ? "" : " ") + (word.find(' ') == std::string::npos ? word : "\"" + word + "\"");
    return text;
}

CommandLineStatus parsed_status(CommandLine line)
{
    std::vector<char *> argv;
    for (std::string &word : line.words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return read_command_line(static_cast<int>(line.words.size()), argv.data()).status;
}

// Command lines the documents show being refused, each with the refusal the
// text around it names.
struct ShownRefusal {
    const char *words;
    CommandLineStatus status;
    const char *reason;
};
// The documents show refusals as options alone (`-m1`, `-l -m`), never as a
// whole command line, so none is listed now.
const std::vector<ShownRefusal> shown_refusals = {};

const ShownRefusal *shown_refusal(const CommandLine &line)
{
    for (const ShownRefusal &refusal : shown_refusals)
        if (shown(line) == refusal.words)
            return &refusal;
    return nullptr;
}

std::vector<CommandLine> document_command_lines()
{
    std::vector<CommandLine> lines = command_lines(markdown_snippets("README.md", read_lines(readme_path)));
    for (CommandLine &line : command_lines(man_page_snippets(read_lines(man_page_path))))
        lines.push_back(line);
    return lines;
}

TEST(DocumentCommandLines, EveryCommandLineShownIsTakenByTheParser)
{
    const std::vector<CommandLine> lines = document_command_lines();
    int readme = 0, man_page = 0, dos = 0;
    for (const CommandLine &line : lines) {
        readme += starts_with(line.snippet.where, "README") ? 1 : 0;
        man_page += starts_with(line.snippet.where, "ddcedid.1") ? 1 : 0;
        dos += line.splitting == Splitting::dos ? 1 : 0;
        const CommandLineStatus status = parsed_status(line);
        const ShownRefusal *refusal = shown_refusal(line);
        if (refusal != nullptr)
            EXPECT_EQ(status, refusal->status)
                << line.snippet.where << ": " << shown(line) << " (" << refusal->reason << ")";
        else
            EXPECT_EQ(status, command_line_ok)
                << line.snippet.where << ": " << shown(line) << "\n  from: " << line.snippet.text;
    }
    if (std::getenv("DDCEDID_SHOW_DOCUMENT_LINES") != nullptr)
        for (const CommandLine &line : lines)
            std::printf("%s: %s\n", line.snippet.where.c_str(), shown(line).c_str());
    // The extraction itself found the documents' commands.
    EXPECT_GE(readme, 20);
    EXPECT_GE(man_page, 10);
    EXPECT_GE(dos, 5);
}

TEST(DocumentCommandLines, WordsAreSplitAsTheShellAndTheDosStartUpSplitThem)
{
    const std::vector<Snippet> snippets = {
        {"a", "$ sudo ddcedid -m 2 -q -s backup.bin && edid-decode backup.bin"},
        {"b", "ddcedid --edit new q.bin --set \"name=Quill 19A\" --set 'serial-text=A B'  # a comment"},
        {"c", "DDCEDID --set \"name=Quill 19A\" /? > OUT.TXT"},
        {"d", "ddcedid(1)"},
        {"e", "ddcedid-static"},
        {"f", "./build/ddcedid-sim -m N"},
    };
    const std::vector<CommandLine> lines = command_lines(snippets);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].words, (std::vector<std::string>{"ddcedid", "-m", "2", "-q", "-s", "backup.bin"}));
    EXPECT_EQ(lines[1].words, (std::vector<std::string>{"ddcedid", "--edit", "new", "q.bin", "--set",
                                                        "name=Quill 19A", "--set", "serial-text=A B"}));
    EXPECT_EQ(lines[2].words, (std::vector<std::string>{"DDCEDID", "--set", "name=Quill 19A", "--help"}));
    EXPECT_EQ(lines[3].words, (std::vector<std::string>{"./build/ddcedid-sim", "-m", "1"}));
}

// The option words of the help: the words before each line's text.
std::set<std::string> help_options()
{
    testing::internal::CaptureStdout();
    print_help("ddcedid");
    std::istringstream help(testing::internal::GetCapturedStdout());
    std::set<std::string> options;
    for (std::string line; std::getline(help, line);) {
        if (!starts_with(line, "  -"))
            continue;
        std::istringstream words(line.substr(0, line.find("  ", 2)));
        for (std::string word; words >> word;) {
            if (word.back() == ',')
                word.pop_back();
            if (starts_with(word, "-"))
                options.insert(word);
        }
    }
    return options;
}

// The code spans (`...`) of a line of Markdown, in order.
std::vector<std::string> code_spans(const std::string &text)
{
    std::vector<std::string> spans;
    for (std::size_t at = text.find('`'); at != std::string::npos; at = text.find('`', at + 1)) {
        const std::size_t end = text.find('`', at + 1);
        if (end == std::string::npos)
            break;
        spans.push_back(text.substr(at + 1, end - at - 1));
        at = end;
    }
    return spans;
}

// The options the README's tables start a row with.
std::set<std::string> readme_table_options()
{
    std::set<std::string> options;
    for (const std::string &line : read_lines(readme_path)) {
        if (!starts_with(line, "| `"))
            continue;
        const std::string cell = line.substr(1, line.find('|', 1) - 1);
        for (const std::string &span : code_spans(cell))
            options.insert(span.substr(0, span.find(' ')));
    }
    return options;
}

// Visits each line of the man page's OPTIONS section: the line after a .TP
// (a paragraph's tag) as its text with the quotes made blanks, tag true;
// every other line as it is, tag false.
void visit_man_page_options(const std::function<void(const std::string &text, bool tag)> &visit)
{
    bool in_options = false;
    bool tag_next = false;
    for (const std::string &line : read_lines(man_page_path)) {
        if (starts_with(line, ".SH"))
            in_options = line == ".SH OPTIONS";
        if (!in_options)
            continue;
        if (tag_next) {
            std::string tag = troff_text(line.substr(line.find(' ') + 1));
            for (char &c : tag)
                if (c == '"')
                    c = ' ';
            visit(tag, true);
        } else {
            visit(line, false);
        }
        tag_next = starts_with(line, ".TP");
    }
}

// The options the man page's OPTIONS section gives a paragraph (.TP).
std::set<std::string> man_page_options()
{
    std::set<std::string> options;
    visit_man_page_options([&options](std::string tag, bool is_tag) {
        if (!is_tag)
            return;
        for (char &c : tag)
            if (c == ',')
                c = ' ';
        std::istringstream words(tag);
        for (std::string word; words >> word;)
            if (starts_with(word, "-"))
                options.insert(word.substr(0, word.find('=')));
    });
    return options;
}

TEST(DocumentOptions, TheReadmeTableAndTheManPageListEveryOptionOfTheHelp)
{
    const std::set<std::string> help = help_options();
    for (const char *option : {"-f", "-c", "-p", "-m", "-q", "-s", "-l", "--edit", "--help", "-?", "--version"})
        EXPECT_EQ(help.count(option), 1u) << "the help's options as read here lack " << option;
    const std::set<std::string> readme = readme_table_options();
    const std::set<std::string> man_page = man_page_options();
    for (const std::string &option : help) {
        EXPECT_EQ(readme.count(option), 1u) << "the README's option table has no row for " << option;
        EXPECT_EQ(man_page.count(option), 1u) << "the man page's OPTIONS has no entry for " << option;
    }
}

std::set<std::string> table_options()
{
    std::set<std::string> options;
    for (const CommandOption &option : command_options)
        options.insert(option.name);
    return options;
}

std::set<std::string> starting_with_minus(const std::set<std::string> &words)
{
    std::set<std::string> options;
    for (const std::string &word : words)
        if (starts_with(word, "-"))
            options.insert(word);
    return options;
}

// The help has a line for each option of the table and for no other; each
// document lists every option of the table, and none that is not in it.
TEST(DocumentOptions, TheHelpTheReadmeTableAndTheManPageListTheOptionTable)
{
    const std::set<std::string> table = table_options();
    ASSERT_GE(table.size(), 17u);
    EXPECT_EQ(help_options(), table);
    EXPECT_EQ(starting_with_minus(readme_table_options()), table) << "the README's option table";
    EXPECT_EQ(man_page_options(), table) << "the man page's OPTIONS";
}

// The --set fields, as the edit reads them: the names the refusal of an
// unknown field lists.
std::set<std::string> edit_fields()
{
    testing::internal::CaptureStdout();
    print_edit_field_names(true, ", ");
    std::istringstream names(testing::internal::GetCapturedStdout());
    std::set<std::string> fields;
    for (std::string name; std::getline(names, name, ',');)
        fields.insert(trimmed(name));
    return fields;
}

std::string field_of(const std::string &word)
{
    return word.substr(0, word.find('='));
}

// The code spans of the README's --set row after its first cell.
std::set<std::string> readme_fields()
{
    std::set<std::string> fields;
    for (const std::string &line : read_lines(readme_path)) {
        if (!starts_with(line, "| `--set "))
            continue;
        const std::string text = line.substr(line.find('|', 1));
        for (const std::string &span : code_spans(text)) {
            if (!starts_with(span, "-"))
                fields.insert(field_of(span));
        }
    }
    return fields;
}

// The fields of the man page's --set entries: the tag of each (--set NAME=),
// and the bold words of the one for every FIELD=VALUE, but for the
// programs' names.
std::set<std::string> man_page_fields()
{
    std::set<std::string> fields;
    bool in_set = false;
    visit_man_page_options([&fields, &in_set](const std::string &text, bool is_tag) {
        if (is_tag) {
            std::istringstream words(text);
            std::string option, field;
            words >> option >> field;
            in_set = option == "--set" && field == "field";
            if (option == "--set" && !in_set)
                fields.insert(field_of(field));
        } else if (in_set && (starts_with(text, ".B ") || starts_with(text, ".BI "))) {
            std::istringstream words(troff_text(text.substr(text.find(' ') + 1)));
            std::string word;
            words >> word;
            if (word != "ddcedid" && word != "ddcedid-sim")
                fields.insert(field_of(word));
        }
    });
    return fields;
}

TEST(DocumentOptions, TheReadmeAndTheManPageListEverySetField)
{
    const std::set<std::string> fields = edit_fields();
    ASSERT_GE(fields.size(), 12u);
    EXPECT_EQ(fields.count("header"), 1u);
    EXPECT_EQ(readme_fields(), fields) << "the README's --set row";
    EXPECT_EQ(man_page_fields(), fields) << "the man page's --set entries";
}

} // namespace
