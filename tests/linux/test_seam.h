// The platform seam for tests that run the real bus signalling and EEPROM
// commands against a LinuxSciService: calls go to the service installed
// here, and waits only add up (and go to the hook, when a test sets one).
#pragma once

#include <functional>

class LinuxSciService;

extern LinuxSciService *seam_service;
extern unsigned seam_waited_ms;
extern std::function<void(unsigned)> seam_wait_hook;
