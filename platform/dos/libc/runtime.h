// What the start-up and the platform code need from the runtime beyond the
// standard interfaces.
#pragma once

#include <cstdint>
#include <cstdio>

// Sets up stdin, stdout and stderr on DOS handles 0, 1 and 2: standard
// output is flushed after every print when it is the console.
void runtime_init_streams();

// Writes whatever every open file still holds.
void runtime_flush_all();

// Called before anything is written to DOS handle 1 (null: nothing), so
// that a status line on the console can be cleared first.
extern void (*runtime_before_stdout)();

// Why the file is in error: the DOS error code of its first failed call, or
// dos_error_short_write (dos_errors.h) for a write DOS cut short; 0 when it
// is not in error.
std::uint16_t runtime_error_code(std::FILE *file);
