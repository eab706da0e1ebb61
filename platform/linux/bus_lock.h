// One run per bus: the program holds an exclusive flock on the i2c-dev node
// it opened for as long as it has the node open, so that a second run (or
// any tool that takes the same lock) cannot interleave its transfers with
// ours, or write the EEPROM while we verify it.
#pragma once

#include <string>

// The reason given when another open file holds the lock.
inline constexpr const char *bus_in_use_reason = "in use by another process";

// Takes the lock on the open node without waiting. Empty on success, else
// the reason (bus_in_use_reason, or the system's text).
std::string lock_bus(int fd);
