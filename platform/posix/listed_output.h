// An output as a POSIX backend finds it, before it is handed over the seam:
// the connector and adapter names and the whole EDID the system holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform.h"

struct ListedOutput {
    unsigned number;
    std::string connector;
    std::string adapter;
    OutputState state;
    std::vector<std::uint8_t> edid;
    bool unlinked = false; // a display bus no connector names: number is its --bus N
};

// The seam's fixed-size form: names cut to fit their fields, the first
// bytes of the EDID kept and its whole length said.
PlatformOutput platform_output_of(const ListedOutput &listed);

// Hands each output to show, in order.
void show_listed_outputs(const std::vector<ListedOutput> &outputs, PlatformOutputShow show);
