// A scripted stand-in for the serial control service, for unit tests of the
// bus signalling and EEPROM commands: it records every call and wait and
// answers each call through a replaceable function.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform.h"

struct FakeEvent {
    bool is_wait;
    unsigned ms;    // waits
    SciRequest in;  // calls: registers passed in
    SciRequest out; // calls: registers returned
};

struct FakePlatform {
    std::vector<FakeEvent> events;
    // Answers one call in place; the default answers every call with success.
    std::function<void(SciRequest &)> answer;
    int calls = 0;
};

extern FakePlatform fake;

// Forgets the events and restores the default answer.
void fake_reset();

// Counts since the last reset.
int fake_call_count();
unsigned fake_wait_total();

// One line per event, e.g. "13:1" (a call: subfunction and DX) or "w1".
std::string fake_trace();
