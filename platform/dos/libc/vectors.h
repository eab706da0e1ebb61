// Interrupt vectors the program points at its own handlers. Each is put back
// as it was before the program ends, on every way out: exit, abort, the
// start-up's refusals and a critical error that DOS answers by ending it.
#pragma once

#include <cstdint>

// Points the vector at a handler in the program, remembering what it held.
void dos_take_vector(std::uint8_t vector, void (*handler)());

// Puts one taken vector back (nothing when it is not taken).
void dos_give_back_vector(std::uint8_t vector);

// Puts every taken vector back.
void dos_give_back_vectors();

// Ends the program and keeps its image resident (code, data and the stack
// the linker script puts after them), once standard output is flushed and
// every taken vector is back: only the handlers the program installed with
// its own interrupt calls (not dos_take_vector) stay with it.
[[noreturn]] void dos_stay_resident();

// The critical error (int 24h) handler of the start-up: it answers Fail, so
// that a disk error (a write-protected or not-ready drive) fails the DOS
// call that met it instead of asking Abort, Retry, Ignore.
extern "C" void dos_critical_error_handler();
