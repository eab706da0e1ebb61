// Files a run creates and that must never replace one already there, on DOS:
// the bytes go to a temporary file in the same folder made by int 21h 5Bh
// (create new file, which fails when the name exists), and that file then
// takes the name by 56h (rename, which fails when the new name exists).
// 41h deletes the temporary file on every failure. Before any of it, the
// name itself is checked: DOS would quietly cut a long name to 8.3 and save
// under another one.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dos_calls.h"
#include "dos_errors.h"
#include "new_name_rule.h"
#include "platform.h"

namespace {

constexpr int temporary_names = 100;

// The folder part of a name, with its drive and backslash: where the
// temporary file goes. Returns its length.
std::size_t folder_length(const char *name)
{
    std::size_t length = 0;
    for (std::size_t i = 0; name[i] != '\0'; ++i) {
        if (name[i] == '\\' || name[i] == '/' || name[i] == ':')
            length = i + 1;
    }
    return length;
}

// Creates DDCEDnn.$$$ beside the name; *handle is then open for writing.
// Returns 0, or the DOS error code.
std::uint16_t create_temporary(const char *name, char *temporary, std::uint16_t *handle)
{
    const std::size_t folder = folder_length(name);
    for (int n = 0; n < temporary_names; ++n) {
        std::memcpy(temporary, name, folder);
        std::snprintf(temporary + folder, 13, "DDCED%02d.$$$", n);
        const DosResult created = dos_create_new(temporary);
        if (!created.failed) {
            *handle = created.ax;
            return 0;
        }
        if (created.ax != dos_error_file_exists)
            return created.ax;
    }
    return dos_error_file_exists;
}

// Writes the bytes and closes the file. Returns 0, or a DOS error code
// (dos_error_short_write for a short write: the disk is full).
std::uint16_t fill(std::uint16_t handle, const std::uint8_t *bytes, std::size_t length)
{
    const DosResult written = dos_write(handle, bytes, static_cast<std::uint16_t>(length));
    const DosResult closed = dos_close(handle);
    if (written.failed)
        return written.ax;
    if (written.ax != length)
        return dos_error_short_write;
    return closed.failed ? closed.ax : 0;
}

// The drive of a name for int 21h AH=36h: 1 for A: and so on, 0 the
// current one.
std::uint8_t drive_number(const char *name)
{
    if (name[0] == '\0' || name[1] != ':')
        return 0;
    const char letter = static_cast<char>(name[0] | 0x20);
    return letter >= 'a' && letter <= 'z' ? static_cast<std::uint8_t>(letter - 'a' + 1) : 0;
}

// A file takes whole clusters: with fewer free bytes than it holds, the
// disk is full. DOS cuts such a write short, but DOSBox answers it as done
// on a full FAT disk and puts the bytes outside any file.
bool room_for(const char *name, std::size_t length)
{
    const long free = dos_free_bytes(drive_number(name));
    return free < 0 || static_cast<unsigned long>(free) >= length;
}

std::uint16_t save(const char *name, const std::uint8_t *bytes, std::size_t length)
{
    if (folder_length(name) + 13 > FILENAME_MAX)
        return dos_error_path_too_long;
    if (!room_for(name, length))
        return dos_error_short_write;
    char temporary[FILENAME_MAX];
    std::uint16_t handle = 0;
    std::uint16_t error = create_temporary(name, temporary, &handle);
    if (error != 0)
        return error;
    error = fill(handle, bytes, length);
    if (error == 0) {
        const DosResult renamed = dos_rename(temporary, name);
        if (!renamed.failed)
            return 0;
        // Rename answers "access denied" when the new name exists.
        error = platform_name_taken(name) ? dos_error_file_exists : renamed.ax;
    }
    dos_delete(temporary);
    return error;
}

} // namespace

bool platform_name_taken(const char *name)
{
    return !dos_attributes(name).failed;
}

int platform_save_new_file(const char *name, const std::uint8_t *bytes, std::size_t length)
{
    const std::uint16_t error = save(name, bytes, length);
    if (error == 0)
        return 0;
    std::fprintf(stderr, "%s could not be saved: %s\n", name, dos_create_error_text(name, error));
    return 1;
}

int platform_check_new_name(const char *name)
{
    const NameCheck check = check_new_dos_name(name);
    const char *const start = "Error saving to filename";
    switch (check.verdict) {
    case NameVerdict::kept: return 0;
    case NameVerdict::pattern:
        std::printf("%s %s - DOS reads * and ? in a name as a pattern\n", start, name);
        break;
    case NameVerdict::bad_character:
        std::printf("%s %s - DOS does not keep '%c' in a file name\n", start, name, check.character);
        break;
    case NameVerdict::no_name: std::printf("%s %s - it names no file\n", start, name); break;
    case NameVerdict::cut: std::printf("%s %s - DOS would save it as %s\n", start, name, check.as); break;
    case NameVerdict::device:
        std::printf("%s %s - %s is a DOS device, not a file\n", start, name, check.as);
        break;
    case NameVerdict::device_folder:
        std::printf("%s %s - %s is a DOS device, not a folder\n", start, name, check.as);
        break;
    case NameVerdict::too_long:
        std::printf("%s %s - DOS takes paths of at most %u characters\n", start, name,
                    static_cast<unsigned>(new_name_most - 1));
        break;
    }
    return 1;
}
