// DOSTEST: what the DOSBox tests need from DOS that the command interpreter
// does not give them. Not part of the programs.
//
//   DOSTEST V                      prints where int 1Bh, 23h and 24h point
//   DOSTEST F                      stays resident, failing every int 15h
//                                  AH=86h wait (carry set, AH=86h)
//   DOSTEST W                      stays resident, making drives B: and R:
//                                  write-protected disks: creating a file on
//                                  one (int 21h 3Ch, 5Bh) raises a critical
//                                  error through int 24h as DOS does, on R:
//                                  with Fail not allowed. A Fail answer fails
//                                  the call (53h, and 13h from AH=59h); any
//                                  other ends the program with status 2, as
//                                  Abort would
//   DOSTEST E FILE PROGRAM TAIL    runs PROGRAM (with its extension) with
//                                  TAIL, its standard error going to FILE;
//                                  ends with PROGRAM's exit status. PROGRAM
//                                  starts with an int 24h handler that
//                                  answers Abort, as a user at COMMAND.COM's
//                                  question might
//   DOSTEST M PARAGRAPHS FILE PROGRAM TAIL
//                                  as E, with PROGRAM's memory block
//                                  exactly PARAGRAPHS (decimal) long: DOS
//                                  gives a .COM program the largest free
//                                  block, so the free memory is cut to one
//                                  block of that size and a small one below
//                                  it for the environment's copy
//   DOSTEST S END USED FILE PROGRAM TAIL
//                                  as M with a block of 64 KB, painted
//                                  with a pattern before the run. After
//                                  it the block (whose contents outlive
//                                  the program) is scanned from END (hex,
//                                  the program's image end) up to its
//                                  stack top, FFFCh, for the lowest byte
//                                  the program changed; the bytes of stack
//                                  it used are written to the file USED
//
// The command tail is read as DOS passed it, so that PROGRAM's tail reaches
// it unchanged (no quotes removed, no patterns matched).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "argument_list.h"
#include "dos_calls.h"
#include "far_memory.h"
#include "vectors.h"

const char dos_program_name[] = "DOSTEST";


struct ExecBlock {
    std::uint16_t environment; // 0: a copy of this program's
    std::uint16_t tail_offset;
    std::uint16_t tail_segment;
    std::uint16_t fcb1_offset;
    std::uint16_t fcb1_segment;
    std::uint16_t fcb2_offset;
    std::uint16_t fcb2_segment;
};

extern "C" {
DosFarPointer dostest_previous_int15;
void dostest_int15_entry();
DosFarPointer dostest_previous_int21;
std::uint8_t dostest_failed_critical;
void dostest_int21_entry();
void dostest_abort_handler();
ExecBlock dostest_exec_block;
char dostest_exec_program[80];
std::uint8_t dostest_exec_failed;
void dostest_exec();
}

asm(R"(
    .text
dostest_int15_entry:
    cmpb $0x86, %ah
    jne 1f
    sti
    stc
    lretw $2
1:  ljmpw *%cs:dostest_previous_int15

dostest_abort_handler:
    movb $2, %al
    iretw

dostest_int21_entry:
    cmpb $0x59, %ah
    je 5f
    cmpb $0x5B, %ah
    je 1f
    cmpb $0x3C, %ah
    jne 9f
1:  pushw %bx
    movw %dx, %bx
    cmpb $':', 1(%bx)
    jne 8f
    movb (%bx), %bl
    orb $0x20, %bl
    cmpb $'b', %bl
    je 2f
    cmpb $'r', %bl
    jne 8f
    movw $0x3711, %ax
    jmp 4f
2:  movw $0x3F01, %ax
4:  popw %bx
    pushw %di
    pushw %bp
    pushw %si
    xorw %di, %di
    int $0x24
    popw %si
    popw %bp
    popw %di
    cmpb $3, %al
    jne 3f
    movb $1, %cs:dostest_failed_critical
    movw $0x53, %ax
    sti
    stc
    lretw $2
3:  movw $0x4C02, %ax
    jmp 9f
8:  popw %bx
9:  ljmpw *%cs:dostest_previous_int21
5:  cmpb $0, %cs:dostest_failed_critical
    je 9b
    movb $0, %cs:dostest_failed_critical
    movw $0x13, %ax
    movw $0x0B04, %bx
    movw $0x0200, %cx
    iretw

    .globl dostest_exec
dostest_exec:
    pushal
    pushw %ds
    pushw %es
    movl %esp, %cs:dostest_saved_esp
    movw %ss, %cs:dostest_saved_ss
    pushw %cs
    popw %es
    movw $dostest_exec_block, %bx
    movw $dostest_exec_program, %dx
    movw $0x4B00, %ax
    int $0x21
    setc %cs:dostest_exec_failed
    cli
    movw %cs:dostest_saved_ss, %ss
    movl %cs:dostest_saved_esp, %esp
    sti
    popw %es
    popw %ds
    popal
    retl

    .bss
    .balign 4
dostest_saved_esp:
    .long 0
dostest_saved_ss:
    .word 0
)");

namespace {

constexpr unsigned command_tail_at = 0x80;
constexpr std::uint16_t first_fcb = 0x5C;
constexpr std::uint16_t second_fcb = 0x6C;

char tail[128];
unsigned tail_size = 0;
unsigned tail_at = 0;

void read_tail()
{
    const unsigned char *psp_tail = reinterpret_cast<const unsigned char *>(command_tail_at);
    for (unsigned i = 0; i < psp_tail[0] && i < 126 && psp_tail[1 + i] != '\r'; ++i)
        tail[tail_size++] = static_cast<char>(psp_tail[1 + i]);
    tail[tail_size] = '\0';
}

// The next blank-separated word of the tail, copied into word.
bool next_word(char *word, unsigned room)
{
    while (tail_at < tail_size && tail[tail_at] == ' ')
        ++tail_at;
    unsigned length = 0;
    while (tail_at < tail_size && tail[tail_at] != ' ' && length + 1 < room)
        word[length++] = tail[tail_at++];
    word[length] = '\0';
    return length > 0;
}

// The vectors as they were before this program took any.
int show_vectors()
{
    dos_give_back_vectors();
    static const std::uint8_t vectors[] = {0x1B, 0x23, 0x24};
    for (const std::uint8_t vector : vectors) {
        const DosFarPointer p = dos_get_vector(vector);
        std::printf("%02X=%04X:%04X\n", vector, p.segment, p.offset);
    }
    return 0;
}

DosFarPointer here(void (*handler)())
{
    return {dos_offset(reinterpret_cast<const void *>(handler)), dos_code_segment()};
}


[[noreturn]] void fail_waits()
{
    dostest_previous_int15 = dos_get_vector(0x15);
    dos_set_vector(0x15, here(dostest_int15_entry));
    std::printf("DOSTEST: int 15h AH=86h fails from now on\n");
    dos_stay_resident();
}

[[noreturn]] void protect_drive_b()
{
    dostest_previous_int21 = dos_get_vector(0x21);
    dos_set_vector(0x21, here(dostest_int21_entry));
    std::printf("DOSTEST: drives B: and R: are write-protected from now on\n");
    dos_stay_resident();
}

// Gives DOS back all memory past this program's 64 KB segment, for the
// program it runs.
bool shrink_memory()
{
    std::uint16_t ax = 0x4A00;
    bool carry = false;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry) : "b"(std::uint16_t{0x1000}) : "memory");
    return !carry;
}

std::uint16_t largest_free_block()
{
    std::uint16_t ax = 0x4800;
    std::uint16_t bx = 0xFFFF;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cc", "memory");
    return bx;
}

bool allocate(std::uint16_t paragraphs, std::uint16_t *segment)
{
    std::uint16_t ax = 0x4800;
    bool carry = false;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry) : "b"(paragraphs) : "memory");
    *segment = ax;
    return !carry;
}

bool release(std::uint16_t segment)
{
    std::uint16_t ax = 0x4900;
    bool carry = false;
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax), "=@ccc"(carry)
                 : "r"(segment)
                 : "memory");
    return !carry;
}

// Leaves the largest free block exactly `paragraphs` long, with a block of
// room for the environment's copy below it (DOS takes the first that fits
// for the copy, the largest for the program). The blocks taken stay this
// program's until it ends.
bool leave_free(std::uint16_t paragraphs)
{
    constexpr std::uint16_t environment_room = 0x100;
    const std::uint16_t free = largest_free_block();
    // Each block taken costs its own 1-paragraph header.
    if (paragraphs <= environment_room || free < environment_room + 2 + paragraphs + 2)
        return false;
    std::uint16_t room = 0;
    std::uint16_t filler = 0;
    if (!allocate(environment_room, &room) ||
        !allocate(static_cast<std::uint16_t>(free - environment_room - 1 - paragraphs - 1), &filler) ||
        !release(room))
        return false;
    return largest_free_block() == paragraphs;
}

bool redirect_standard_error(const char *name)
{
    const DosResult created = dos_create(name);
    if (created.failed)
        return false;
    std::uint16_t ax = 0x4600;
    bool carry = false;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry) : "b"(created.ax), "c"(std::uint16_t{2}) : "memory");
    dos_close(created.ax);
    return !carry;
}

std::uint8_t exit_status_of_program()
{
    std::uint16_t ax = 0x4D00;
    asm volatile("int $0x21" : "+a"(ax) : : "cc");
    return static_cast<std::uint8_t>(ax);
}

// The word as a decimal number of paragraphs, 0 when it is none.
std::uint16_t paragraphs_of(const char *word)
{
    unsigned value = 0;
    for (const char *p = word; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || value > 0xFFFF / 10)
            return 0;
        value = value * 10 + static_cast<unsigned>(*p - '0');
    }
    return value > 0xFFFF ? 0 : static_cast<std::uint16_t>(value);
}

// The word as a hexadecimal offset; false when it is none.
bool offset_of(const char *word, std::uint16_t *offset)
{
    unsigned value = 0;
    for (const char *p = word; *p != '\0'; ++p) {
        const char c = static_cast<char>(*p | 0x20);
        const bool digit = c >= '0' && c <= '9';
        if ((!digit && (c < 'a' || c > 'f')) || value > 0xFFF)
            return false;
        value = value * 16 + static_cast<unsigned>(digit ? c - '0' : c - 'a' + 10);
    }
    *offset = static_cast<std::uint16_t>(value);
    return *word != '\0';
}

// The program's stack in a block of 64 KB: the start-up sets SP to the
// block's end less 2, rounded down to a multiple of 4.
constexpr std::uint16_t measured_paragraphs = 0x1000;
constexpr std::uint16_t measured_stack_top = 0xFFFC;
constexpr std::uint8_t stack_paint = 0xE7;

struct StackMeasure {
    bool wanted = false;
    std::uint16_t image_end = 0;
    char used_file[80] = {};
    std::uint16_t segment = 0;
};

StackMeasure measure;

void far_fill(std::uint16_t segment, std::uint16_t offset, std::uint8_t value, std::uint16_t size)
{
    asm volatile("pushw %%es\n\t"
                 "movw %w3, %%es\n\t"
                 "cld\n\t"
                 "rep stosb\n\t"
                 "popw %%es"
                 : "+D"(offset), "+c"(size)
                 : "a"(value), "r"(segment)
                 : "memory");
}

// Paints the block the program will get (the largest free one, which DOS
// gives a .COM program) and gives it back.
bool paint_program_block()
{
    if (!allocate(measured_paragraphs, &measure.segment))
        return false;
    far_fill(measure.segment, 0, stack_paint, 0x8000);
    far_fill(measure.segment, 0x8000, stack_paint, 0x8000);
    return release(measure.segment);
}

// The lowest offset from the image end up that no longer holds the paint;
// the stack top when none.
std::uint16_t lowest_changed()
{
    static unsigned char chunk[512];
    for (unsigned at = measure.image_end; at < measured_stack_top; at += sizeof chunk) {
        const unsigned size = measured_stack_top - at < sizeof chunk ? measured_stack_top - at : sizeof chunk;
        far_read(measure.segment, static_cast<std::uint16_t>(at), chunk, static_cast<std::uint16_t>(size));
        for (unsigned i = 0; i < size; ++i) {
            if (chunk[i] != stack_paint)
                return static_cast<std::uint16_t>(at + i);
        }
    }
    return measured_stack_top;
}

// The program ran in the painted block when its prefix (int 20h first) is
// there.
bool ran_in_painted_block()
{
    unsigned char prefix[2] = {};
    far_read(measure.segment, 0, prefix, sizeof prefix);
    return prefix[0] == 0xCD && prefix[1] == 0x20;
}

bool write_stack_used()
{
    if (!ran_in_painted_block())
        return false;
    std::FILE *file = std::fopen(measure.used_file, "w");
    if (file == nullptr)
        return false;
    const unsigned lowest = lowest_changed();
    std::fprintf(file, "stack used %u bytes, lowest %04X\n", measured_stack_top - lowest, lowest);
    return std::fclose(file) == 0;
}

// paragraphs: the program's block, 0 for all the memory DOS gives.
int run_program(std::uint16_t paragraphs)
{
    char error_file[80];
    if (!next_word(error_file, sizeof error_file) ||
        !next_word(dostest_exec_program, sizeof dostest_exec_program)) {
        std::printf("DOSTEST: E FILE PROGRAM TAIL\n");
        return 2;
    }
    // The rest of the tail, as DOS hands a tail over: count, text, CR.
    static char program_tail[128];
    const unsigned rest = tail_size - tail_at;
    program_tail[0] = static_cast<char>(rest);
    std::memcpy(program_tail + 1, tail + tail_at, rest);
    program_tail[1 + rest] = '\r';
    const std::uint16_t segment = dos_code_segment();
    dostest_exec_block = {0, dos_offset(program_tail), segment, first_fcb, segment, second_fcb, segment};
    std::fflush(stdout);
    if (!shrink_memory() || (paragraphs != 0 && !leave_free(paragraphs)) ||
        (measure.wanted && !paint_program_block()) || !redirect_standard_error(error_file)) {
        std::printf("DOSTEST: cannot prepare the run\n");
        return 2;
    }
    dos_take_vector(0x24, dostest_abort_handler);
    dostest_exec();
    if (dostest_exec_failed != 0) {
        std::printf("DOSTEST: cannot run %s\n", dostest_exec_program);
        return 2;
    }
    const std::uint8_t status = exit_status_of_program();
    if (measure.wanted && !write_stack_used()) {
        std::printf("DOSTEST: cannot measure the stack of %s\n", dostest_exec_program);
        return 2;
    }
    return status;
}

} // namespace

// The start-up's own splitting would match patterns and read @ files in
// the tail meant for PROGRAM: this one takes the place of the runtime's.
ArgumentList *build_argument_list()
{
    static ArgumentList none;
    none.count = 0;
    none.words[0] = nullptr;
    return &none;
}

int main(int, char **)
{
    read_tail();
    char command[8];
    if (!next_word(command, sizeof command))
        return 2;
    if (std::strcmp(command, "V") == 0)
        return show_vectors();
    if (std::strcmp(command, "F") == 0)
        fail_waits();
    if (std::strcmp(command, "W") == 0)
        protect_drive_b();
    if (std::strcmp(command, "E") == 0)
        return run_program(0);
    char paragraphs[8];
    if (std::strcmp(command, "M") == 0 && next_word(paragraphs, sizeof paragraphs) &&
        paragraphs_of(paragraphs) != 0)
        return run_program(paragraphs_of(paragraphs));
    char image_end[8];
    if (std::strcmp(command, "S") == 0 && next_word(image_end, sizeof image_end) &&
        offset_of(image_end, &measure.image_end) && next_word(measure.used_file, sizeof measure.used_file)) {
        measure.wanted = true;
        return run_program(measured_paragraphs);
    }
    return 2;
}
