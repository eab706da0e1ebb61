#include "dos_errors.h"

#include <cstdio>

#include "dos_calls.h"

namespace {

struct ErrorText {
    std::uint16_t error;
    const char *text;
};

constexpr ErrorText error_texts[] = {
    {dos_error_file_not_found, "file not found"},
    {dos_error_path_not_found, "path not found"},
    {0x04, "too many open files"},
    {dos_error_access_denied, "access denied"},
    {0x0F, "no such drive"},
    {0x13, "the disk is write-protected"},
    {0x15, "the drive is not ready"},
    {0x17, "the disk could not be read (CRC error)"},
    {0x1B, "a sector could not be found"},
    {0x1D, "the disk could not be written"},
    {0x1E, "the disk could not be read"},
    {0x1F, "the drive failed"},
    {0x20, "the file is in use (sharing violation)"},
    {0x22, "the disk was changed"},
    {dos_error_file_exists, "file exists"},
    {dos_error_short_write, "the disk is full"},
    {dos_error_path_too_long, "the folder's path is too long"},
    {dos_error_device, "a device, not a file"},
};

// The drive a name is on: 0 for A and so on.
std::uint8_t drive_of(const char *name)
{
    if (name[0] != '\0' && name[1] == ':') {
        const char letter = name[0];
        if (letter >= 'a' && letter <= 'z')
            return static_cast<std::uint8_t>(letter - 'a');
        return static_cast<std::uint8_t>(letter - 'A');
    }
    std::uint16_t ax = 0x1900;
    asm volatile("int $0x21" : "+a"(ax) : : "cc");
    return static_cast<std::uint8_t>(ax);
}

// MSCDEX (int 2Fh AX=150Bh) knows the CD-ROM drives: BX=ADADh when it is
// there, AX nonzero for one of its drives.
bool is_cdrom_drive(std::uint8_t drive)
{
    std::uint16_t ax = 0x150B;
    std::uint16_t bx = 0;
    std::uint16_t cx = drive;
    asm volatile("int $0x2F" : "+a"(ax), "+b"(bx), "+c"(cx) : : "edx", "cc", "memory");
    return bx == 0xADAD && ax != 0;
}

} // namespace

const char *dos_error_text(std::uint16_t error)
{
    for (const ErrorText &entry : error_texts) {
        if (entry.error == error)
            return entry.text;
    }
    static char unknown[24];
    std::snprintf(unknown, sizeof unknown, "DOS error %02Xh", error);
    return unknown;
}

const char *dos_file_error_text(const char *, std::uint16_t error)
{
    return dos_error_text(error);
}

const char *dos_create_error_text(const char *name, std::uint16_t error)
{
    if (is_cdrom_drive(drive_of(name)))
        return "the drive is read-only (a CD-ROM drive)";
    // A create finds nothing: a missing folder is "path not found", and
    // DOSBox answers "file not found" when the folder is there but took no
    // new file (a read-only host folder, a full one).
    if (error == dos_error_file_not_found)
        return "the folder is read-only or full";
    return dos_error_text(error);
}

bool dos_names_device(const char *name)
{
    const DosResult opened = dos_open(name);
    if (opened.failed)
        return false;
    const bool device = (dos_device_info(opened.ax) & dos_info_device) != 0;
    dos_close(opened.ax);
    return device;
}
