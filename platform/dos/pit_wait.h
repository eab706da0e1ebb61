// Waiting on the PC's interval timer, for when the BIOS wait (int 15h
// AH=86h) is not there: channel 2 counts down at 1.193182 MHz with the
// speaker kept off, and the wait adds up its counts.
#pragma once

void pit_wait_ms(unsigned n);
