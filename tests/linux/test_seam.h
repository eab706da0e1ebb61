// The platform seam for tests that run the real bus signalling and EEPROM
// commands against a LinuxSciService: calls go to the service installed
// here, and waits only add up.
#pragma once

class LinuxSciService;

extern LinuxSciService *seam_service;
extern unsigned seam_waited_ms;
