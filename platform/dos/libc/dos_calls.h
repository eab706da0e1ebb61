// The DOS services (int 21h) under the runtime and the start-up. Every
// address is an offset in the program's one segment (CS = DS = ES = SS).
#pragma once

#include <cstdint>

// A failed call's AX is the DOS error code; one failed by the critical
// error handler carries the critical error's own code (13h write-protected,
// 15h not ready and so on) in place of 53h.
struct DosResult {
    std::uint16_t ax; // the returned AX: a count, a handle or an error code
    bool failed;      // the carry flag
};

inline std::uint16_t dos_offset(const void *address)
{
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(address));
}

DosResult dos_read(std::uint16_t handle, void *data, std::uint16_t size);
DosResult dos_write(std::uint16_t handle, const void *data, std::uint16_t size);
DosResult dos_open(const char *name);       // for reading
DosResult dos_create(const char *name);     // truncated, for writing
DosResult dos_create_new(const char *name); // for writing; fails (50h) if the name exists
DosResult dos_attributes(const char *name); // fails when nothing has the name
DosResult dos_close(std::uint16_t handle);
DosResult dos_delete(const char *name);
DosResult dos_rename(const char *old_name, const char *new_name);

// The free bytes on a drive (int 21h AH=36h; 0 the current drive, 1 A:
// and so on), or -1 when DOS does not know the drive.
long dos_free_bytes(std::uint8_t drive);

// The device information word of a handle (int 21h AX=4400h); 0 on failure.
std::uint16_t dos_device_info(std::uint16_t handle);
constexpr std::uint16_t dos_info_device = 0x80;
constexpr std::uint16_t dos_info_console_out = 0x02;

// True when the handle is the console (a character device that is the
// standard output device).
bool dos_is_console(std::uint16_t handle);

// Ends the program (int 21h AH=4Ch) after putting back every vector it took:
// every way out of the program comes through here.
[[noreturn]] void dos_terminate(std::uint8_t status);

// A real-mode address as an interrupt vector holds it.
struct DosFarPointer {
    std::uint16_t offset;
    std::uint16_t segment;
};

// The handler an interrupt vector names (int 21h AH=35h), and setting it
// (AH=25h).
DosFarPointer dos_get_vector(std::uint8_t vector);
void dos_set_vector(std::uint8_t vector, DosFarPointer handler);

// The program's own segment, for handlers inside it.
std::uint16_t dos_code_segment();
