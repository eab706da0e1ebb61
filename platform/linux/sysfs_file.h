// Small files of sysfs read with plain system calls: no C++ stream (whose
// first use sets up the locale machinery, a cost at every start of a
// program that otherwise needs none of it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The file's bytes, at most max of them; empty when it cannot be read (a
// read that fails part way gives nothing rather than part of the file).
std::vector<std::uint8_t> read_small_file(const std::filesystem::path &file, std::size_t max);

// The file's first line without its line end; "" when it cannot be read.
std::string read_first_line(const std::filesystem::path &file);
