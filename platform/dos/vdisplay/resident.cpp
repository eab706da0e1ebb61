/*
 * Answers two software interrupts from a copy of the program that stays in memory, and holds the
 * calls a later run uses to reach that copy. An entry stub filters the call, notes its kind in
 * vd_kind, switches stacks and passes the saved registers to vd_dispatch. Handlers reply by
 * changing that frame, which the stub pops back into the caller's registers. If vd_chain is set,
 * the stub then jumps to the previous handler instead of returning.
 */
#include "resident.h"

#include <cstring>

#include "dos_calls.h"
#include "far_memory.h"
#include "platform.h"
#include "virtual_output.h"

namespace {


// The caller's registers as the entry code saved them on the resident stack.
struct ResidentFrame {
    std::uint16_t es;
    std::uint16_t ds;
    std::uint32_t edi;
    std::uint32_t esi;
    std::uint32_t ebp;
    // PUSHAD stores the resident stack's pointer here, and POPAD skips it; the caller's own is
    // kept in vd_caller_esp.
    std::uint32_t esp;
    std::uint32_t ebx;
    std::uint32_t edx;
    std::uint32_t ecx;
    std::uint32_t eax;
};
// Two segment words and eight doublewords: 4 + 32 = 36.
static_assert(sizeof(ResidentFrame) == 36, "the frame is what PUSHAD, PUSH DS, PUSH ES leave");

} // namespace

extern "C" {
DosFarPointer vd_previous_int10;
DosFarPointer vd_previous_int2f;
std::uint8_t vd_kind;  // 0: int 10h, 1: int 2Fh
std::uint8_t vd_chain; // nonzero: the call goes on to the previous handler
void vd_int10_entry();
void vd_int2f_entry();
void vd_dispatch(ResidentFrame *frame);
}

// Both entries switch to a stack of the resident copy (SS = DS = ES = CS)
// before any compiled code runs, and back before returning or chaining.
asm(R"(
    .text
vd_int10_entry:
    cmpw $0x4F15, %ax
    jne vd_int10_previous
    cmpb $0x10, %bl
    jb vd_int10_previous
    cmpb $0x14, %bl
    jbe 1f
    cmpb $0x16, %bl
    jne vd_int10_previous
1:  movb $0, %cs:vd_kind
    jmp vd_serve
vd_int10_previous:
    ljmpw *%cs:vd_previous_int10

vd_int2f_entry:
    cmpb $0xDE, %ah
    jne vd_int2f_previous
    movb $1, %cs:vd_kind
    jmp vd_serve
vd_int2f_previous:
    ljmpw *%cs:vd_previous_int2f

vd_serve:
    movw %ss, %cs:vd_caller_ss
    movl %esp, %cs:vd_caller_esp
    pushw %cs
    popw %ss
    movl $vd_stack_top, %esp
    pushal
    pushw %ds
    pushw %es
    pushw %cs
    popw %ds
    pushw %cs
    popw %es
    cld
    sti
    movl %esp, %eax
    pushl %eax
    calll vd_dispatch
    addl $4, %esp
    cli
    popw %es
    popw %ds
    popal
    movw %cs:vd_caller_ss, %ss
    movl %cs:vd_caller_esp, %esp
    cmpb $0, %cs:vd_chain
    jne 2f
    iretw
2:  cmpb $0, %cs:vd_kind
    jne vd_int2f_previous
    jmp vd_int10_previous

    .bss
    .balign 4
vd_caller_esp:
    .long 0
vd_caller_ss:
    .word 0
    .balign 16
    .space 2048
vd_stack_top:
)");

namespace {

constexpr std::uint8_t video_vector = 0x10;
constexpr std::uint8_t multiplex_vector = 0x2F;

std::uint16_t low_word(std::uint32_t value)
{
    return static_cast<std::uint16_t>(value);
}

// Keeps the upper half of the caller's register: 12345678h with the word DEFFh becomes 1234DEFFh.
void set_low_word(std::uint32_t *value, std::uint16_t word)
{
    *value = (*value & 0xFFFF0000u) | word;
}

void serve_video(ResidentFrame *frame)
{
    SciRequest regs{low_word(frame->eax), low_word(frame->ebx), low_word(frame->ecx), low_word(frame->edx)};
    output_serve(regs);
    set_low_word(&frame->eax, regs.ax);
    set_low_word(&frame->ebx, regs.bx);
    set_low_word(&frame->ecx, regs.cx);
    set_low_word(&frame->edx, regs.dx);
}

// The image goes straight into the output's cells; a part in use there is
// replaced at once.
bool load_output(const ResidentFrame *frame)
{
    const std::uint16_t size = low_word(frame->ecx);
    const std::uint16_t output = low_word(frame->edx);
    const std::uint16_t unsteady = low_word(frame->ebx);
    // Everything is checked before the copy, so a refused load leaves the cells as they were. For
    // 128 bytes, an unsteady offset of 127 passes and 128 fails.
    if (output >= virtual_outputs || !output_size_fits(size) ||
        (unsteady >= size && unsteady != no_unsteady_byte))
        return false;
    // DS already is the resident segment here, so the caller's image is reached through the DS
    // saved in the frame.
    far_read(frame->ds, low_word(frame->esi), output_cells(output).data(), size);
    output_load(output, size, unsteady);
    return true;
}

void serve_multiplex(ResidentFrame *frame)
{
    switch (static_cast<std::uint8_t>(frame->eax)) {
    case multiplex_install_check:
        set_low_word(&frame->eax, 0xDEFF);
        set_low_word(&frame->ebx, resident_signature);
        set_low_word(&frame->ecx, own_segment());
        break;
    case multiplex_load: set_low_word(&frame->eax, load_output(frame) ? 0 : 1); break;
    case multiplex_save: {
        const std::span<const std::uint8_t> contents = output_contents(low_word(frame->edx));
        far_write(frame->es, low_word(frame->edi), contents.data(),
                  static_cast<std::uint16_t>(contents.size()));
        set_low_word(&frame->ecx, static_cast<std::uint16_t>(contents.size()));
        set_low_word(&frame->eax, 0);
        break;
    }
    // The frame stays untouched, so the previous handler sees the registers as the caller set
    // them.
    default: vd_chain = 1; break;
    }
}

void set_vector(std::uint8_t vector, void (*handler)())
{
    dos_set_vector(vector, {dos_offset(reinterpret_cast<const void *>(handler)), dos_code_segment()});
}

struct MultiplexResult {
    std::uint16_t ax;
    std::uint16_t bx;
    std::uint16_t cx;
};

MultiplexResult call_multiplex(std::uint8_t function, std::uint16_t cx, const void *data,
                               std::uint16_t output = 0, std::uint16_t bx = 0)
{
    // A load, for example, goes out with AX = DE01h. SI and DI both get the data's offset, because
    // load reads from DS:SI and save writes to ES:DI.
    MultiplexResult r{static_cast<std::uint16_t>((multiplex_number << 8) | function), bx, cx};
    const std::uint16_t offset = dos_offset(data);
    std::uint32_t dx = output;
    asm volatile("int $0x2F"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(dx)
                 : "S"(offset), "D"(offset)
                 : "cc", "memory");
    return r;
}

} // namespace

extern "C" void vd_dispatch(ResidentFrame *frame)
{
    // Cleared on each call, or one unknown function would send later calls on to the previous
    // handler too.
    vd_chain = 0;
    if (vd_kind == 0)
        serve_video(frame);
    else
        serve_multiplex(frame);
}

void resident_install()
{
    // Both old vectors are saved before either is replaced: a stub may have to chain as soon as
    // its vector points here.
    vd_previous_int10 = dos_get_vector(video_vector);
    vd_previous_int2f = dos_get_vector(multiplex_vector);
    set_vector(video_vector, vd_int10_entry);
    set_vector(multiplex_vector, vd_int2f_entry);
}

std::uint16_t resident_segment()
{
    // BX goes in as 0, so the signature can come back only if a handler put it there. AL = FFh
    // alone could be another program using the same number.
    const MultiplexResult r = call_multiplex(multiplex_install_check, 0, nullptr);
    if ((r.ax & 0xFF) != 0xFF || r.bx != resident_signature)
        return 0;
    return r.cx;
}

int resident_load(unsigned output, std::span<const std::uint8_t> image, std::uint16_t unsteady)
{
    const MultiplexResult r = call_multiplex(multiplex_load, static_cast<std::uint16_t>(image.size()),
                                             image.data(), static_cast<std::uint16_t>(output), unsteady);
    // An AX that no handler changed is still DE01h and counts as a failure.
    return r.ax == 0 ? 0 : 1;
}

unsigned resident_save(std::uint8_t *bytes)
{
    // The output defaults to 0, and CX goes in as 0, so an unanswered call gives size 0.
    return call_multiplex(multiplex_save, 0, bytes).cx;
}
