// The call log and the trace are created afresh by every run, so neither
// may be a file the run needs: the description itself, or a file the
// command line names (the EDID text file). Two names are the same file
// when both exist as one device and inode (hard and symbolic links
// included), or when they resolve to the same path.
#pragma once

#include <string>
#include <vector>

#include "display_config.h"

// Returns an empty string, or the fault in one line ("trace: names the
// display file itself").
std::string check_observer_files(const DisplayConfig &config, const std::string &description,
                                 const std::vector<std::string> &run_files);

bool same_file(const std::string &a, const std::string &b);
