// Runs a program one instruction at a time under ptrace and prints, in the
// order they first run, the functions of the program's own image that it
// runs. The functions come from `nm -S` of the program, read from a file.
//
//   step_trace SYMBOLS PROGRAM [ARGS...]
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Function {
    std::uint64_t start;
    std::uint64_t size;
    std::string name;
    bool printed;
};

bool is_code(char type)
{
    return std::string("tTwWiI").find(type) != std::string::npos;
}

std::vector<Function> read_functions(const char *path)
{
    std::vector<Function> functions;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> field;
        for (std::string word; fields >> word;)
            field.push_back(word);
        // Address, size, type, name; the start files' functions have no size.
        if (field.size() == 3)
            field.insert(field.begin() + 1, "0");
        if (field.size() == 4 && field[2].size() == 1 && is_code(field[2][0]))
            functions.push_back(
                {std::stoull(field[0], nullptr, 16), std::stoull(field[1], nullptr, 16), field[3], false});
    }
    // By address; of the names of one address, the one looked up (the last)
    // is a function's with a size, the same one every time.
    std::sort(functions.begin(), functions.end(), [](const Function &a, const Function &b) {
        if (a.start != b.start)
            return a.start < b.start;
        if ((a.size == 0) != (b.size == 0))
            return a.size == 0;
        return a.name > b.name;
    });
    // A function with no size reaches to the next one.
    for (std::size_t i = 0; i + 1 < functions.size(); ++i) {
        if (functions[i].size == 0)
            functions[i].size = functions[i + 1].start - functions[i].start;
    }
    return functions;
}

// The function that holds the address, or null.
Function *function_at(std::vector<Function> &functions, std::uint64_t address)
{
    auto after = std::upper_bound(functions.begin(), functions.end(), address,
                                  [](std::uint64_t a, const Function &f) { return a < f.start; });
    while (after != functions.begin()) {
        --after;
        if (address < after->start + std::max<std::uint64_t>(after->size, 1))
            return &*after;
        if (after->size != 0)
            return nullptr;
    }
    return nullptr;
}

int trace(pid_t child, std::vector<Function> &functions, std::FILE *out)
{
    int status = 0;
    Function *last = nullptr;
    while (waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
        user_regs_struct regs{};
        ptrace(PTRACE_GETREGS, child, nullptr, &regs);
        if (last == nullptr || regs.rip < last->start || regs.rip >= last->start + last->size) {
            last = function_at(functions, regs.rip);
            if (last != nullptr && !last->printed) {
                last->printed = true;
                std::fprintf(out, "%s\n", last->name.c_str());
            }
        }
        const int signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
        ptrace(PTRACE_SINGLESTEP, child, nullptr, reinterpret_cast<void *>(static_cast<long>(signal)));
    }
    return WIFEXITED(status) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "use: step_trace SYMBOLS OUT PROGRAM [ARGS...]\n");
        return 2;
    }
    std::vector<Function> functions = read_functions(argv[1]);
    std::FILE *out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 2;
    }
    const pid_t child = fork();
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execv(argv[3], argv + 3);
        _exit(127);
    }
    const int status = trace(child, functions, out);
    return std::fclose(out) == 0 ? status : 2;
}
