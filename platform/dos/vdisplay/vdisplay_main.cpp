// VDISPLAY: a resident virtual display for DOS.
//
//   VDISPLAY FILE [FILE1]  puts an EEPROM holding the file's 128 or 256
//                     bytes on output 0 (and FILE1's on output 1) and stays
//                     resident (a resident copy takes the new bytes instead);
//   VDISPLAY /S FILE  writes the resident EEPROM's bytes to FILE.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "argument_list.h"
#include "dos_calls.h"
#include "dos_errors.h"
#include "eeprom_file.h"
#include "pit_clock.h"
#include "resident.h"
#include "vectors.h"
#include "virtual_output.h"

const char dos_program_name[] = "VDISPLAY";


namespace {

constexpr std::uint16_t psp_environment = 0x2C;

int usage(int status)
{
    std::printf("use: VDISPLAY FILE     put the EEPROM bytes of FILE on output 0 (resident)\n"
                "     VDISPLAY /S FILE  save the resident EEPROM to FILE\n"
                "     VDISPLAY FILE FILE1  FILE on output 0, FILE1 on output 1\n");
    return status;
}

// A device (NUL, CON) opens like a file but holds no EEPROM: CON would wait
// for the keyboard.
bool refuse_device(const char *name)
{
    if (!dos_names_device(name))
        return false;
    std::printf("VDISPLAY: %s is a device, not a file\n", name);
    return true;
}

void free_environment()
{
    const std::uint16_t segment = *reinterpret_cast<const std::uint16_t *>(psp_environment);
    if (segment == 0)
        return;
    std::uint16_t ax = 0x4900;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax)
                 : "r"(segment)
                 : "cc", "memory");
}


// Reads an EEPROM file into image; 0, or 1 after a message.
int read_image(const char *name, EepromImage *image)
{
    if (refuse_device(name))
        return 1;
    switch (read_eeprom_file(name, image)) {
    case eeprom_file_cannot_open:
        std::printf("VDISPLAY: cannot read %s: %s\n", name,
                    dos_file_error_text(name, static_cast<std::uint16_t>(errno)));
        return 1;
    case eeprom_file_bad:
        std::printf("VDISPLAY: %s does not hold 128 or 256 hexadecimal bytes\n", name);
        return 1;
    case eeprom_file_ok:
        break;
    }
    return 0;
}

// Output 0 from the first name, output 1 from the second when given.
int load(char **names, unsigned count)
{
    static EepromImage images[virtual_outputs];
    for (unsigned i = 0; i < count; ++i) {
        if (read_image(names[i], &images[i]) != 0)
            return 1;
    }
    if (resident_segment() != 0) {
        for (unsigned i = 0; i < count; ++i) {
            if (resident_load(i, {images[i].bytes, images[i].size}) != 0)
                return 1;
            std::printf("VDISPLAY: output %u holds %s\n", i, names[i]);
        }
        return 0;
    }
    for (unsigned i = 0; i < count; ++i)
        output_load(i, {images[i].bytes, images[i].size});
    PitClock::start();
    resident_install();
    for (unsigned i = 0; i < count; ++i)
        std::printf("VDISPLAY: output %u holds %s; resident\n", i, names[i]);
    free_environment();
    dos_stay_resident();
}

int save(const char *name)
{
    static std::uint8_t bytes[256];
    if (resident_segment() == 0) {
        std::printf("VDISPLAY: not resident\n");
        return 1;
    }
    if (refuse_device(name))
        return 1;
    const unsigned size = resident_save(bytes);
    if (write_eeprom_file(name, bytes, size) != 0) {
        std::printf("VDISPLAY: cannot write %s: %s\n", name,
                    dos_create_error_text(name, static_cast<std::uint16_t>(errno)));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return usage(0);
    if ((argc == 2 || argc == 3) && argv[1][0] != '/' && argv[argc - 1][0] != '/')
        return load(argv + 1, static_cast<unsigned>(argc - 1));
    if (argc == 3 && (std::strcmp(argv[1], "/S") == 0 || std::strcmp(argv[1], "/s") == 0))
        return save(argv[2]);
    return usage(1);
}
