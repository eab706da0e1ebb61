// VDISPLAY: a resident virtual display for DOS.
//
//   VDISPLAY FILE [FILE1]  puts an EEPROM holding the file's 128 or 256
//                     bytes, or whole segments of 256 up to output_capacity,
//                     on output 0 (and FILE1's on output 1) and stays
//                     resident (a resident copy takes the new bytes instead);
//                     /U:N right after a file makes the byte at offset N of
//                     that output unsteady (decimal, or hexadecimal ending
//                     in H): its first read gives the byte, every later one
//                     the byte with bit 0 inverted;
//   VDISPLAY /S FILE  writes the resident EEPROM's bytes to the new file FILE
//                     (one that is there already is never replaced).
#include <cctype>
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
                "     VDISPLAY /S FILE  save the resident EEPROM to the new file FILE\n"
                "     VDISPLAY FILE FILE1  FILE on output 0, FILE1 on output 1\n"
                "     VDISPLAY FILE /U:N [FILE1 [/U:N]]  byte N of the file before /U:N\n"
                "                       (decimal, or hex ending in H) reads with bit 0\n"
                "                       inverted after its first read\n"
                "     a FILE holds 128 or 256 hex bytes, or a multiple of 256 up to %u\n",
                output_capacity);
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

// What a load was asked for: a file for each output, and each one's
// unsteady byte as given (null: none).
struct LoadWords {
    const char *names[virtual_outputs];
    const char *unsteady[virtual_outputs];
    unsigned count;
};

bool is_unsteady_switch(const char *word)
{
    return word[0] == '/' && (word[1] == 'U' || word[1] == 'u') && word[2] == ':';
}

// FILE [/U:N] [FILE1 [/U:N]]; false for any other words.
bool split_load_words(char **words, unsigned count, LoadWords *load)
{
    *load = LoadWords{};
    for (unsigned i = 0; i < count; ++i) {
        const char *word = words[i];
        if (is_unsteady_switch(word) && load->count > 0 && load->unsteady[load->count - 1] == nullptr)
            load->unsteady[load->count - 1] = word;
        else if (word[0] != '/' && load->count < virtual_outputs)
            load->names[load->count++] = word;
        else
            return false;
    }
    return load->count > 0;
}

int digit_value(int c, int base)
{
    if (std::isdigit(c))
        return c - '0';
    if (base == 16 && std::isxdigit(c))
        return std::toupper(c) - 'A' + 10;
    return -1;
}

// The offset of /U:N, N decimal or hexadecimal ending in H; -1 when it is
// neither or lies outside the image.
long unsteady_offset(const char *word, unsigned size)
{
    const char *digits = word + 3;
    const std::size_t length = std::strlen(digits);
    const bool hex = length > 1 && std::toupper(static_cast<unsigned char>(digits[length - 1])) == 'H';
    const std::size_t count = hex ? length - 1 : length;
    const int base = hex ? 16 : 10;
    if (count == 0 || count > 5)
        return -1;
    unsigned long value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = digit_value(static_cast<unsigned char>(digits[i]), base);
        if (digit < 0)
            return -1;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    return value < size ? static_cast<long>(value) : -1;
}

// Reads an EEPROM file into the cells of this copy's output (the room for
// an image, whether this copy stays resident or hands it to the resident
// one); 0, or 1 after a message.
int read_image(const char *name, unsigned output, unsigned *size)
{
    if (refuse_device(name))
        return 1;
    const EepromFileStatus status = read_eeprom_file(name, output_cells(output), size);
    switch (status) {
    case eeprom_file_cannot_open:
        std::printf("VDISPLAY: cannot read %s: %s\n", name,
                    dos_file_error_text(name, static_cast<std::uint16_t>(errno)));
        return 1;
    case eeprom_file_too_large:
        std::printf("VDISPLAY: %s holds more than %u bytes, the most an output holds\n", name, output_capacity);
        return 1;
    case eeprom_file_bad:
    case eeprom_file_ok: break;
    }
    if (status == eeprom_file_bad || !output_size_fits(*size)) {
        std::printf("VDISPLAY: %s does not hold 128, 256 or a multiple of 256 hexadecimal bytes\n", name);
        return 1;
    }
    return 0;
}

// Reads the files and their unsteady bytes; 0, or 1 after a message.
int read_images(const LoadWords &load, unsigned *sizes, std::uint16_t *unsteady)
{
    for (unsigned i = 0; i < load.count; ++i) {
        if (read_image(load.names[i], i, &sizes[i]) != 0)
            return 1;
        unsteady[i] = no_unsteady_byte;
        if (load.unsteady[i] == nullptr)
            continue;
        const long offset = unsteady_offset(load.unsteady[i], sizes[i]);
        if (offset < 0) {
            std::printf("VDISPLAY: %s is no offset of the %u bytes of %s\n", load.unsteady[i], sizes[i],
                        load.names[i]);
            return 1;
        }
        unsteady[i] = static_cast<std::uint16_t>(offset);
    }
    return 0;
}

// Output 0 from the first name, output 1 from the second when given.
int load(const LoadWords &load)
{
    unsigned sizes[virtual_outputs] = {};
    std::uint16_t unsteady[virtual_outputs] = {};
    const unsigned count = load.count;
    if (read_images(load, sizes, unsteady) != 0)
        return 1;
    const char *const *names = load.names;
    if (resident_segment() != 0) {
        for (unsigned i = 0; i < count; ++i) {
            if (resident_load(i, {output_cells(i).data(), sizes[i]}, unsteady[i]) != 0) {
                // An older resident copy that holds fewer bytes, say.
                std::printf("VDISPLAY: the resident copy refused %s\n", names[i]);
                return 1;
            }
            std::printf("VDISPLAY: output %u holds %s\n", i, names[i]);
        }
        return 0;
    }
    for (unsigned i = 0; i < count; ++i)
        output_load(i, sizes[i], unsteady[i]);
    PitClock::start();
    resident_install();
    for (unsigned i = 0; i < count; ++i)
        std::printf("VDISPLAY: output %u holds %s; resident\n", i, names[i]);
    free_environment();
    dos_stay_resident();
}

// The resident copy's bytes come into this copy's cells of output 0, unused
// here.
int save(const char *name)
{
    std::uint8_t *bytes = output_cells(0).data();
    if (resident_segment() == 0) {
        std::printf("VDISPLAY: not resident\n");
        return 1;
    }
    if (refuse_device(name))
        return 1;
    const unsigned size = resident_save(bytes);
    if (write_eeprom_file(name, bytes, size) == 0)
        return 0;
    if (errno == dos_error_file_exists)
        std::printf("VDISPLAY: %s is there already: /S never replaces a file\n", name);
    else
        std::printf("VDISPLAY: cannot write %s: %s\n", name,
                    dos_create_error_text(name, static_cast<std::uint16_t>(errno)));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return usage(0);
    if (argc == 3 && (std::strcmp(argv[1], "/S") == 0 || std::strcmp(argv[1], "/s") == 0))
        return save(argv[2]);
    LoadWords words{};
    if (argc >= 2 && split_load_words(argv + 1, static_cast<unsigned>(argc - 1), &words))
        return load(words);
    return usage(1);
}
