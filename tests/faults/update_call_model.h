// The serial control calls of a whole update run (-f with a file whose block
// differs from the device's) and of a patch run (-p), worked out from the
// bus algorithms: for each call, the step of the run it belongs to, the line
// operation it is, and what its failure does to the run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class RunStep { open, first_read, write, read_back, close };

enum class FailureEffect {
    ends_step, // a checked call: the step fails at once
    goes_on,   // unchecked (only the close has such calls)
};

struct ModelCall {
    RunStep step;
    int offset; // the offset being written in the write step, else -1
    std::uint16_t subfunction;
    int level; // DX passed to 13h and 14h, 0 for 16h, -1 otherwise
    FailureEffect effect;
    std::string message; // printed where the failing call is detected ("" for none)
};

using EdidBytes = std::array<std::uint8_t, 128>;

// Every call of an update that writes `file`, in order, ending with the close.
std::vector<ModelCall> model_update_calls(const EdidBytes &file);

// Every call of a patch run: the header's 8 bytes written, then read back.
std::vector<ModelCall> model_patch_calls();

const char *step_name(RunStep step);
