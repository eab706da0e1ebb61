// Copies between the program's segment and memory in another segment.
#pragma once

#include <cstdint>

void far_read(std::uint16_t segment, std::uint16_t offset, void *destination, std::uint16_t size);
void far_write(std::uint16_t segment, std::uint16_t offset, const void *source, std::uint16_t size);

// The program's own segment (CS = DS = ES = SS in a .COM program).
std::uint16_t own_segment();
