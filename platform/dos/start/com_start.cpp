// Entry of a DOS .COM program: DOS jumps to offset 100h with CS = DS = ES =
// SS = the program segment prefix. MS-DOS sets SP two bytes below the end of
// the memory block it gave the program (FFFEh when the block holds 64 KB or
// more); other loaders (DOSBox among them) set FFFEh whatever the block's
// size, so SP may lie beyond the block, over memory that is not the
// program's. The start-up takes the lower of SP and MS-DOS's value for the
// block (its end is the segment at offset 2 of the prefix): the program's
// need is then the same under every loader, and its stack and data always
// lie inside its block. The compiled code is 32-bit code run in real mode,
// so the high half of ESP must be zero before any C++ runs.
#include <cstdlib>

#include "argument_list.h"
#include "runtime.h"
#include "vectors.h"

extern "C" {
void dos_start();
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
}

int main(int argc, char **argv);

asm(R"(
    .section .start, "ax"
    .globl _start
_start:
    cld
    movzwl %sp, %esp
    movzwl 2, %eax
    movw %cs, %dx
    movzwl %dx, %edx
    subl %edx, %eax
    shll $4, %eax
    subl $2, %eax
    cmpl %esp, %eax
    jge 2f
    movl %eax, %esp
2:
    andl $-4, %esp
    cmpl $__stack_floor, %esp
    jl 1f
    movl $__bss_start, %edi
    movl $__bss_end, %ecx
    subl %edi, %ecx
    xorl %eax, %eax
    rep stosb
    calll dos_start
1:
    movw $0x0900, %ax
    movw $not_enough_memory, %dx
    int $0x21
    movw $0x4C01, %ax
    int $0x21

    .section .rodata
not_enough_memory:
    .ascii "Not enough memory\r\n$"
)");

// A disk error fails the call that met it; exit puts the vector back.
constexpr std::uint8_t critical_error_vector = 0x24;

extern "C" void dos_start()
{
    dos_take_vector(critical_error_vector, dos_critical_error_handler);
    runtime_init_streams();
    for (void (**init)() = __init_array_start; init != __init_array_end; ++init)
        (*init)();
    ArgumentList *arguments = build_argument_list();
    exit(main(arguments->count, arguments->words));
}
