/*
 * Judges a path as the name of a new DOS file. The whole text is checked first for length,
 * patterns and bad characters; the path is then walked part by part, each part being split at its
 * dots and appended to the result in the form DOS keeps. What the walk gathers decides the verdict
 * in a fixed order: no file name, a cut part, a device among the folders, a device as the file
 * name, and otherwise kept.
 */
#include "new_name_rule.h"

#include <cctype>
#include <cstring>

namespace {

constexpr std::size_t base_most = 8;
constexpr std::size_t extension_most = 3;

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

bool is_bad_character(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    // strchr also finds the terminator, but a zero byte is already caught by the first test. The
    // path separators are not in the set, since whole paths are checked with it.
    return byte < 0x20 || std::strchr(" \"+,:;<=>[]|", c) != nullptr;
}

const char *const devices[] = {"CON",  "NUL",  "PRN",  "AUX",  "CLOCK$", "COM1",
                               "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};

// The device a base names, or null.
const char *device_named(const char *base, std::size_t length)
{
    for (const char *device : devices) {
        // The base is not terminated, so equal lengths are required first: "con" matches CON,
        // while "CONS" does not.
        if (std::strlen(device) != length)
            continue;
        std::size_t i = 0;
        while (i < length && std::toupper(static_cast<unsigned char>(base[i])) == device[i])
            ++i;
        if (i == length)
            return device;
    }
    return nullptr;
}

struct Part {
    const char *at;
    std::size_t length;
};

// The first dot in text[0 .. length), or null.
const char *find_dot(const char *text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '.')
            return text + i;
    }
    return nullptr;
}

// The base and extension of one folder or file name: what comes before
// its first dot, and what comes between that dot and the next one.
struct PartNames {
    Part base;
    Part extension;
    bool more_dots;
};

PartNames split(Part part)
{
    PartNames names{{part.at, part.length}, {part.at + part.length, 0}, false};
    const char *dot = find_dot(part.at, part.length);
    if (dot == nullptr)
        return names;
    names.base.length = static_cast<std::size_t>(dot - part.at);
    names.extension.at = dot + 1;
    // For "a.tar.gz" the base length is 1 and rest is 6; the second dot then ends the extension
    // after 3 characters, giving "tar" with more_dots set.
    const std::size_t rest = part.length - names.base.length - 1;
    const char *second = find_dot(dot + 1, rest);
    names.extension.length = second == nullptr ? rest : static_cast<std::size_t>(second - dot - 1);
    names.more_dots = second != nullptr;
    return names;
}

bool is_dot_folder(Part part)
{
    return (part.length == 1 && part.at[0] == '.') ||
           (part.length == 2 && part.at[0] == '.' && part.at[1] == '.');
}

std::size_t at_most(std::size_t length, std::size_t most)
{
    return length < most ? length : most;
}

// Appends the part as DOS would keep it; true when that is not the part.
bool append_kept(Part part, char *as, std::size_t *used)
{
    // Split at its dots, ".." would have an empty base and extension and vanish from the result,
    // so dot folders are copied whole.
    if (is_dot_folder(part)) {
        std::memcpy(as + *used, part.at, part.length);
        *used += part.length;
        return false;
    }
    const PartNames names = split(part);
    const std::size_t base = at_most(names.base.length, base_most);
    const std::size_t extension = at_most(names.extension.length, extension_most);
    std::memcpy(as + *used, names.base.at, base);
    *used += base;
    // An empty extension writes no dot: "README." becomes "README", and the dropped dot does not
    // count as a change.
    if (extension > 0) {
        as[(*used)++] = '.';
        std::memcpy(as + *used, names.extension.at, extension);
        *used += extension;
    }
    return names.more_dots || base != names.base.length || extension != names.extension.length;
}

NameCheck verdict(NameVerdict kind)
{
    return NameCheck{kind, '\0', {}};
}

} // namespace

NameCheck check_new_dos_name(const char *name)
{
    const std::size_t length = std::strlen(name);
    // Parts are copied or shortened and separators carried over one for one, so a name that passes
    // here fits check.as with its terminator.
    if (length >= new_name_most)
        return verdict(NameVerdict::too_long);
    if (std::strchr(name, '*') != nullptr || std::strchr(name, '?') != nullptr)
        return verdict(NameVerdict::pattern);
    const std::size_t drive =
        length >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])) ? 2 : 0;
    for (std::size_t i = drive; i < length; ++i) {
        if (is_bad_character(name[i])) {
            NameCheck check = verdict(NameVerdict::bad_character);
            check.character = name[i];
            return check;
        }
    }
    NameCheck check = verdict(NameVerdict::kept);
    std::memcpy(check.as, name, drive);
    std::size_t used = drive;
    bool changed = false;
    const char *folder_device = nullptr;
    Part last{name + length, 0};
    // at may equal length, so that a path ending in a separator yields an empty last part and is
    // reported as no_name.
    for (std::size_t at = drive; at <= length;) {
        std::size_t end = at;
        while (end < length && !is_separator(name[end]))
            ++end;
        const Part part{name + at, end - at};
        // append_kept stands first so that it still runs for later parts once changed is true.
        changed = append_kept(part, check.as, &used) || changed;
        if (end < length) {
            check.as[used++] = name[end];
            const PartNames folder = split(part);
            if (folder_device == nullptr && !is_dot_folder(part))
                folder_device = device_named(folder.base.at, folder.base.length);
        }
        last = part;
        at = end + 1;
    }
    check.as[used] = '\0';
    const PartNames file = split(last);
    if (file.base.length == 0 || is_dot_folder(last))
        return verdict(NameVerdict::no_name);
    // Comes before the device verdicts: "NUL.TEXT" is reported as cut, with "NUL.TEX" in as.
    if (changed) {
        check.verdict = NameVerdict::cut;
        return check;
    }
    if (folder_device != nullptr) {
        check.verdict = NameVerdict::device_folder;
        std::strcpy(check.as, folder_device);
        return check;
    }
    if (const char *device = device_named(file.base.at, file.base.length)) {
        check.verdict = NameVerdict::device;
        std::strcpy(check.as, device);
    }
    return check;
}
