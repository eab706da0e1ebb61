// The PC's I/O ports, read and written directly.
#pragma once

#include <cstdint>

inline void out_byte(std::uint16_t port, std::uint8_t value)
{
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

inline std::uint8_t in_byte(std::uint16_t port)
{
    std::uint8_t value = 0;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}
