// The seam on DOS: the video BIOS serial control services through int 10h
// and the PC BIOS wait through int 15h, both called directly from real mode.
#include <cstdint>
#include <cstdio>

#include "argument_list.h"
#include "platform.h"

const char dos_program_name[] = "DDCEDID";

void platform_sci_call(SciRequest *regs)
{
    std::uint32_t eax = regs->ax;
    std::uint32_t ebx = regs->bx;
    std::uint32_t ecx = regs->cx;
    std::uint32_t edx = regs->dx;
    bool carry = false;
    // A video BIOS may use any register: every general register is taken as
    // changed, and BP and the segment registers are put back.
    asm volatile("pushl %%ebp\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "int $0x10\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "popl %%ebp"
                 : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx), "=@ccc"(carry)
                 :
                 : "esi", "edi", "memory");
    regs->ax = static_cast<std::uint16_t>(eax);
    regs->bx = static_cast<std::uint16_t>(ebx);
    regs->cx = static_cast<std::uint16_t>(ecx);
    regs->dx = static_cast<std::uint16_t>(edx);
    // Only the returned AX tells success; the carry flag is not part of the
    // serial control contract and some video BIOSes leave it as it was.
    (void)carry;
}

void wait_ms(unsigned n)
{
    if (n == 0)
        return;
    const std::uint32_t us = n * 1000u;
    std::uint16_t ax = 0x8600;
    // The service's result (AH, carry) is not checked.
    asm volatile("int $0x15"
                 : "+a"(ax)
                 : "c"(static_cast<std::uint16_t>(us >> 16)), "d"(static_cast<std::uint16_t>(us))
                 : "cc", "memory");
}

int platform_begin(const PlatformRunFiles *) { return 0; }

int platform_end() { return 0; }

// DOS keeps no list of the video BIOS's outputs: only the serial control
// service knows them, and asking it means taking a bus.
int platform_list_outputs(PlatformOutputShow)
{
    std::fprintf(stderr, "%s: this system cannot list its outputs; -m 0 is the first one\n", dos_program_name);
    return 1;
}

// No fast bus: the program itself clocks the lines through the video BIOS.
int platform_fast_bus() { return 1; }

int platform_name_bus(unsigned) { return 1; }
