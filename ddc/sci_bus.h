// The display data channel: video BIOS serial control calls (4F15h) and the
// I2C elements built from single SCL/SDA line operations.
#pragma once

#include <cstdint>

#include "platform.h"

// Capability checks, take control of the lines, raise SCL and SDA, then
// sample SDA once: a line held low is a stuck bus. 0 = open; 1 = failed
// (message printed). Every call after the capability query passes the output
// number in CX as its port, until the next open; an open the capability
// checks refuse leaves it 0.
int ddc_open_channel(std::int32_t output);

// The same, but a failure's message (its line, line feed included) goes to
// *reason instead of standard output, when reason is not null: for a list
// that gives each output one line.
int ddc_open_channel_for(std::int32_t output, const char **reason);

// The capability query alone (10h): the highest output number the interface
// accepts in *highest. 0, or 1 after "fatal error on request for
// capabilities" on standard error (-l's list is standard output's).
int ddc_highest_output(std::uint16_t *highest);

// Whether the waits between line operations are asked for (the default),
// or left out on a backend that has switched to its fast bus, which would
// skip each of them: the line operations are the same either way.
void ddc_pace_lines(bool paced);

// Raise both lines and end control; nothing is checked.
void ddc_close_channel();

// START (or repeated START) and STOP conditions: 0, or 1 with a message.
int ddc_start_bit();
int ddc_stop_bit();

// One bit out (zero sends 0, nonzero sends 1): 0, or 1 with no message.
int ddc_write_bit(int bit);

// One bit in: the sampled level as returned in DX, or 255 on failure
// ("SDA read error" printed).
int ddc_read_bit();

// Low 8 bits of value out, most significant first, then the slave's
// acknowledge: 0 = acknowledged; nonzero = failure.
int ddc_write_byte(int value);

// What ddc_read_byte returns when a bit or the acknowledge failed.
constexpr int ddc_byte_failed = -1;

// Eight bits in, then the master's acknowledge (not-acknowledge when last is
// nonzero). Returns the byte, or ddc_byte_failed at the first line operation
// that fails ("SDA read error" printed for a bit); the rest is not sent.
int ddc_read_byte(int last);
