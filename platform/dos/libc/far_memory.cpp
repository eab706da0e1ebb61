/*
 * Copies bytes across segments with rep movsb, which moves from DS:SI to ES:DI. Reading points DS
 * at the other segment and writing points ES there, each restored afterwards because compiled code
 * relies on both. The cld makes the copy run upwards, and a size of 0 copies nothing.
 */
#include "far_memory.h"

#include "dos_calls.h"

void far_read(std::uint16_t segment, std::uint16_t offset, void *destination, std::uint16_t size)
{
    std::uint16_t di = dos_offset(destination);
    asm volatile("pushw %%ds\n\t"
                 "movw %w3, %%ds\n\t"
                 "cld\n\t"
                 "rep movsb\n\t"
                 "popw %%ds"
                 : "+S"(offset), "+D"(di), "+c"(size)
                 : "r"(segment)
                 : "memory");
}

void far_write(std::uint16_t segment, std::uint16_t offset, const void *source, std::uint16_t size)
{
    std::uint16_t si = dos_offset(source);
    asm volatile("pushw %%es\n\t"
                 "movw %w3, %%es\n\t"
                 "cld\n\t"
                 "rep movsb\n\t"
                 "popw %%es"
                 : "+S"(si), "+D"(offset), "+c"(size)
                 : "r"(segment)
                 : "memory");
}

std::uint16_t own_segment()
{
    std::uint16_t cs = 0;
    asm("movw %%cs, %w0" : "=r"(cs));
    return cs;
}
