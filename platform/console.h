// Process and console concerns of a run that rewrites a display's EEPROM.
// A backend without signals or terminals may make these do nothing.
#pragma once

// From now until console_release_interrupts, SIGINT, SIGTERM and SIGHUP are
// held: a user's Ctrl-C must not leave a half-written EDID.
void console_hold_interrupts();

// Lets held interrupts take effect (the process may end here).
void console_release_interrupts();

// Keeps a one-line count of the bytes written so far on standard error when
// it is a terminal. The line is cleared before the program's next output on
// standard output, which is otherwise untouched.
void console_show_progress(int bytes_written, int bytes_total);

// Clears the count if it is showing.
void console_clear_progress();
