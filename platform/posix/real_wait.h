// Blocking on the machine's own clock.
#pragma once

// Blocks for at least n milliseconds of real time, resuming after a signal;
// makes no call for 0.
void real_wait_ms(unsigned n);
