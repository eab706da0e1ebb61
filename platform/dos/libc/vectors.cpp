#include "vectors.h"

#include <cstdint>
#include <cstdio>

#include "dos_calls.h"

// One vector the program took; the layout is read by the critical error
// handler below, which may have to put vectors back without calling DOS.
struct TakenVector {
    std::uint8_t vector;
    std::uint8_t taken;
    std::uint16_t unused;
    DosFarPointer before;
};
static_assert(sizeof(TakenVector) == 8, "the handler steps through the table 8 bytes at a time");

constexpr int most_taken_vectors = 4;

extern "C" {
TakenVector dos_taken_vectors[most_taken_vectors];
}

// DOS calls int 24h with AH bit 3 set when Fail is allowed (always for the
// handle calls on DOS 3 and later). When it is not, the only safe answer is
// Abort, and DOS then ends the program without returning to it: the taken
// vectors are written back into the vector table directly first, since a
// critical error handler may not call DOS to set them.
asm(R"(
    .text
    .globl dos_critical_error_handler
dos_critical_error_handler:
    testb $0x08, %ah
    jz 1f
    movb $3, %al
    iretw
1:  pushw %ds
    pushw %es
    pushw %si
    pushw %di
    pushw %cx
    pushw %bx
    pushw %cs
    popw %ds
    xorw %bx, %bx
    movw %bx, %es
    movw $dos_taken_vectors, %si
    movw $4, %cx
    cli
2:  cmpb $0, 1(%si)
    je 3f
    movb $0, 1(%si)
    movzbw (%si), %di
    shlw $2, %di
    movw 4(%si), %bx
    movw %bx, %es:(%di)
    movw 6(%si), %bx
    movw %bx, %es:2(%di)
3:  addw $8, %si
    loop 2b
    sti
    popw %bx
    popw %cx
    popw %di
    popw %si
    popw %es
    popw %ds
    movb $2, %al
    iretw
)");

namespace {

TakenVector *entry_of(std::uint8_t vector)
{
    for (TakenVector &entry : dos_taken_vectors) {
        if (entry.taken != 0 && entry.vector == vector)
            return &entry;
    }
    return nullptr;
}

TakenVector *free_entry()
{
    for (TakenVector &entry : dos_taken_vectors) {
        if (entry.taken == 0)
            return &entry;
    }
    return nullptr;
}

} // namespace

void dos_take_vector(std::uint8_t vector, void (*handler)())
{
    TakenVector *entry = entry_of(vector);
    if (entry == nullptr) {
        entry = free_entry();
        // The table holds every vector the programs take; one more is a
        // mistake in the program, and a vector never put back is worse.
        if (entry == nullptr)
            dos_terminate(2);
        entry->vector = vector;
        entry->before = dos_get_vector(vector);
        entry->taken = 1;
    }
    dos_set_vector(vector, {dos_offset(reinterpret_cast<const void *>(handler)), dos_code_segment()});
}

void dos_give_back_vector(std::uint8_t vector)
{
    TakenVector *entry = entry_of(vector);
    if (entry == nullptr)
        return;
    entry->taken = 0;
    dos_set_vector(vector, entry->before);
}

void dos_give_back_vectors()
{
    for (TakenVector &entry : dos_taken_vectors) {
        if (entry.taken != 0)
            dos_give_back_vector(entry.vector);
    }
}

extern "C" char __image_end[];

[[noreturn]] void dos_stay_resident()
{
    std::fflush(stdout);
    dos_give_back_vectors();
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(__image_end);
    const std::uint16_t paragraphs = static_cast<std::uint16_t>((end + 15) / 16);
    asm volatile("int $0x21" : : "a"(std::uint16_t{0x3100}), "d"(paragraphs));
    __builtin_unreachable();
}
