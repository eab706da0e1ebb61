// Runs a program one instruction at a time under ptrace and prints, in the
// order they first run, the functions of the program's own image that it
// runs. The functions come from `nm -S` of the program, read from the file
// SYMBOLS; the names go to the file OUT, one a line. The functions named in
// the file STAND_IN (one a line) are left out, with everything they call:
// they stand in for the kernel, and what they run a real run does not.
//
//   step_trace SYMBOLS STAND_IN OUT PROGRAM [ARGS...]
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
    bool stand_in;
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
            functions.push_back({std::stoull(field[0], nullptr, 16), std::stoull(field[1], nullptr, 16),
                                 field[3], false, false});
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

void mark_stand_in(std::vector<Function> &functions, const char *path)
{
    std::ifstream in(path);
    std::vector<std::string> names;
    for (std::string name; std::getline(in, name);)
        names.push_back(name);
    std::sort(names.begin(), names.end());
    for (Function &f : functions)
        f.stand_in = std::binary_search(names.begin(), names.end(), f.name);
}

int trace(pid_t child, std::vector<Function> &functions, std::FILE *out)
{
    int status = 0;
    Function *last = nullptr;
    // The stack pointer at the entry of the stand-in function running, or 0:
    // until the stack is above it again, the stand-in and its callees run.
    std::uint64_t stand_in_stack = 0;
    while (waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
        user_regs_struct regs{};
        ptrace(PTRACE_GETREGS, child, nullptr, &regs);
        if (stand_in_stack != 0 && regs.rsp > stand_in_stack) {
            stand_in_stack = 0;
            last = nullptr;
        }
        if (stand_in_stack == 0 &&
            (last == nullptr || regs.rip < last->start || regs.rip >= last->start + last->size)) {
            last = function_at(functions, regs.rip);
            if (last != nullptr && last->stand_in)
                stand_in_stack = regs.rsp;
            else if (last != nullptr && !last->printed) {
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
    if (argc < 5) {
        std::fprintf(stderr, "use: step_trace SYMBOLS STAND_IN OUT PROGRAM [ARGS...]\n");
        return 2;
    }
    std::vector<Function> functions = read_functions(argv[1]);
    mark_stand_in(functions, argv[2]);
    std::FILE *out = std::fopen(argv[3], "w");
    if (out == nullptr) {
        std::perror(argv[3]);
        return 2;
    }
    const pid_t child = fork();
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execv(argv[4], argv + 4);
        _exit(127);
    }
    const int status = trace(child, functions, out);
    return std::fclose(out) == 0 ? status : 2;
}
