// Process and console concerns of a run that rewrites a display's EEPROM.
// A backend without signals or terminals may make these do nothing.
#pragma once

// Before anything is printed: a write to standard output that fails (a closed
// pipe, a full disk) must fail, not end the process or land in another file.
void console_begin_run();

// Writes what standard output still holds. Returns 0, or 1 after one line on
// standard error when any of the program's output could not be written.
int console_finish_output();

// From now until console_release_interrupts, every signal that can be held
// is held: a user's Ctrl-C (or any other signal) must not leave a
// half-written EDID.
void console_hold_interrupts();

// Lets held interrupts take effect (the process may end here).
void console_release_interrupts();

// Keeps a one-line count of the bytes written so far on standard error when
// it is a terminal. The line is cleared before the program's next output on
// standard output, which is otherwise untouched.
void console_show_progress(int bytes_written, int bytes_total);

// Clears the count if it is showing.
void console_clear_progress();
