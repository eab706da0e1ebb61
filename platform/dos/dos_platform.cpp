// The seam on DOS: the video BIOS serial control services through int 10h
// and the PC BIOS wait through int 15h (or the interval timer when that
// fails), both called directly from real mode.
#include <cstdint>
#include <cstdio>

#include "argument_list.h"
#include "pit_wait.h"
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

namespace {

// Set once the BIOS wait has failed: every later wait is on the timer.
bool bios_wait_failed = false;

// int 15h AH=86h, CX:DX microseconds; false when the BIOS answers with the
// carry flag (no such service, or a wait already running).
bool bios_wait_us(std::uint32_t us)
{
    std::uint16_t ax = 0x8600;
    bool carry = false;
    asm volatile("int $0x15"
                 : "+a"(ax), "=@ccc"(carry)
                 : "c"(static_cast<std::uint16_t>(us >> 16)), "d"(static_cast<std::uint16_t>(us))
                 : "memory");
    return !carry;
}

} // namespace

// A wait that does not happen would clock the bus and the EEPROM's write
// cycle too fast: a failed BIOS wait is made on the interval timer instead.
void wait_ms(unsigned n)
{
    if (n == 0)
        return;
    if (!bios_wait_failed && bios_wait_us(static_cast<std::uint32_t>(n) * 1000u))
        return;
    bios_wait_failed = true;
    pit_wait_ms(n);
}

int platform_begin(const PlatformRunFiles *)
{
    return 0;
}

int platform_end()
{
    return 0;
}

// DOS keeps no list of the video BIOS's outputs: only the serial control
// service knows them, and asking it means taking a bus.
// Only the serial control services know the outputs: the front end reads
// each one's EDID over its bus.
int platform_list_outputs(PlatformOutputShow)
{
    return platform_outputs_on_bus;
}

// No fast bus: the program itself clocks the lines through the video BIOS.
int platform_fast_bus()
{
    return 1;
}

int platform_name_bus(unsigned)
{
    return 1;
}

// Only the serial control services know the outputs: -l reads each one.
const PlatformTexts *platform_texts()
{
    static const PlatformTexts texts{
        dos_program_name,
        "  -l          list the outputs and the EDID each holds, reading each output's block in turn",
        "  --help, -?, /?  print this help"};
    return &texts;
}
