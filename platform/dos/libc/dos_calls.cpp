/*
 * Wraps int 21h services in functions that load the registers, raise the interrupt and hand back
 * AX with the carry flag as the sign of failure. Calls on a name or a handle share two helpers,
 * and their results pass through checked, which swaps the generic code 53h for the real cause.
 * Pointers go to DOS as 16-bit offsets, so names and buffers must lie in the program's one
 * segment, with DS and ES still on it.
 */
#include "dos_calls.h"

#include "vectors.h"

namespace {

constexpr std::uint16_t dos_error_failed_by_handler = 0x53;

// The error behind "fail on int 24h": the critical error itself (a
// write-protected disk, a drive not ready), from int 21h AH=59h.
std::uint16_t extended_error()
{
    std::uint16_t ax = 0x5900;
    std::uint16_t bx = 0;
    // AH=59h may destroy nearly every register, BP, DS and ES included, so those three are saved
    // on the stack and the rest are named as clobbered.
    asm volatile("pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "pushl %%ebp\n\t"
                 "int $0x21\n\t"
                 "popl %%ebp\n\t"
                 "popw %%es\n\t"
                 "popw %%ds"
                 : "+a"(ax), "+b"(bx)
                 :
                 : "ecx", "edx", "esi", "edi", "cc", "memory");
    return ax;
}

// Must run straight after the failed call, because AH=59h describes the latest error. Carry is
// tested first: a read that returns 53h (83) bytes is no error.
DosResult checked(std::uint16_t ax, bool carry)
{
    if (carry && ax == dos_error_failed_by_handler)
        ax = extended_error();
    return {ax, carry};
}

DosResult call_with_name(std::uint16_t ax, std::uint16_t cx, const char *name)
{
    bool carry = false;
    // The memory clobber makes the compiler store the name before DOS reads it through DS:DX. CX
    // is the new file's attributes when creating (0 is a normal file) and is overwritten by
    // AX=4300h.
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry), "+c"(cx) : "d"(dos_offset(name)) : "memory");
    return checked(ax, carry);
}

DosResult call_with_handle(std::uint16_t ax, std::uint16_t handle, std::uint16_t cx, const void *data)
{
    bool carry = false;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(carry), "+c"(cx)
                 : "b"(handle), "d"(dos_offset(data))
                 : "memory");
    return checked(ax, carry);
}

} // namespace

DosResult dos_read(std::uint16_t handle, void *data, std::uint16_t size)
{
    return call_with_handle(0x3F00, handle, size, data);
}

// A size of 0 is not a no-op: DOS then cuts or extends the file to the current position.
DosResult dos_write(std::uint16_t handle, const void *data, std::uint16_t size)
{
    return call_with_handle(0x4000, handle, size, data);
}

DosResult dos_open(const char *name)
{
    return call_with_name(0x3D00, 0, name);
}

DosResult dos_create(const char *name)
{
    return call_with_name(0x3C00, 0, name);
}

DosResult dos_create_new(const char *name)
{
    return call_with_name(0x5B00, 0, name);
}

DosResult dos_attributes(const char *name)
{
    return call_with_name(0x4300, 0, name);
}

DosResult dos_close(std::uint16_t handle)
{
    return call_with_handle(0x3E00, handle, 0, nullptr);
}

DosResult dos_delete(const char *name)
{
    return call_with_name(0x4100, 0, name);
}

DosResult dos_rename(const char *old_name, const char *new_name)
{
    std::uint16_t ax = 0x5600;
    bool carry = false;
    // DOS takes the new name in ES:DI, which the helpers do not load, so this also needs ES on the
    // program's segment.
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(carry)
                 : "d"(dos_offset(old_name)), "D"(dos_offset(new_name))
                 : "memory");
    return checked(ax, carry);
}

long dos_free_bytes(std::uint8_t drive)
{
    std::uint16_t ax = 0x3600;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = drive;
    asm volatile("int $0x21" : "+a"(ax), "=b"(bx), "=c"(cx), "+d"(dx) : : "cc");
    if (ax == 0xFFFF)
        return -1;
    // Sectors per cluster times free clusters times bytes per sector: 4 * 1000 * 512 gives
    // 2048000.
    return static_cast<long>(static_cast<std::uint32_t>(ax) * bx * cx);
}

std::uint16_t dos_device_info(std::uint16_t handle)
{
    std::uint16_t ax = 0x4400;
    std::uint16_t dx = 0;
    bool carry = false;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry), "=d"(dx) : "b"(handle));
    return carry ? 0 : dx;
}

bool dos_is_console(std::uint16_t handle)
{
    const std::uint16_t info = dos_device_info(handle);
    // Bit 1 means console only when the device bit is set. For a file the low bits are the drive
    // number, so 0002h is a file on C:.
    return (info & dos_info_device) != 0 && (info & dos_info_console_out) != 0;
}

void dos_terminate(std::uint8_t status)
{
    // Comes first, since AH=4Ch does not return and frees the memory the handlers live in.
    dos_give_back_vectors();
    const std::uint16_t ax = static_cast<std::uint16_t>(0x4C00 | status);
    asm volatile("int $0x21" : : "a"(ax));
    __builtin_unreachable();
}

DosFarPointer dos_get_vector(std::uint8_t vector)
{
    std::uint16_t ax = static_cast<std::uint16_t>(0x3500 | vector);
    std::uint16_t bx = 0;
    std::uint16_t es = 0;
    // DOS answers in ES:BX, so ES is copied out and then restored.
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %w2\n\t"
                 "popw %%es"
                 : "+a"(ax), "=b"(bx), "=r"(es));
    return {bx, es};
}

void dos_set_vector(std::uint8_t vector, DosFarPointer handler)
{
    const std::uint16_t ax = static_cast<std::uint16_t>(0x2500 | vector);
    // DOS takes the handler in DS:DX. The segment is already in a register when DS changes, and DS
    // is restored before the program touches its data again.
    asm volatile("pushw %%ds\n\t"
                 "movw %w2, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 :
                 : "a"(ax), "d"(handler.offset), "r"(handler.segment)
                 : "memory");
}

std::uint16_t dos_code_segment()
{
    std::uint16_t cs = 0;
    asm("movw %%cs, %w0" : "=r"(cs));
    return cs;
}
