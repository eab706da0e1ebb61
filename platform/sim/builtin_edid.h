// The EDID blocks of the built-in display's two outputs: output 0 a VGA
// monitor, output 1 a DVI monitor, both EDID 1.4 with valid checksums.
#pragma once

#include <array>
#include <cstdint>

using EdidImage = std::array<std::uint8_t, 128>;

// The block behind output 0 or 1 (any other number gives output 1's).
const EdidImage &builtin_edid(unsigned output);
