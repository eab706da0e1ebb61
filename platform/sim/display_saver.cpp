#include "display_saver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "eeprom_text.h"
#include "posix_io.h"

void store_images(nlohmann::ordered_json &document, bool outputs_listed, const std::vector<SavedImage> &images)
{
    if (!outputs_listed) {
        document["outputs"] = nlohmann::ordered_json::array();
        for (const SavedImage &image : images)
            document["outputs"].push_back({{"port", image.port}, {"eeprom", format_eeprom_text(image.bytes)}});
        return;
    }
    for (const SavedImage &image : images)
        document["outputs"][image.index]["eeprom"] = format_eeprom_text(image.bytes);
}

namespace {

std::string fault_text(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

std::string write_all(int fd, const std::string &text)
{
    if (posix_write_all(fd, reinterpret_cast<const std::uint8_t *>(text.data()), text.size()) != 0)
        return fault_text("cannot write the new file");
    if (::fsync(fd) != 0)
        return fault_text("cannot flush the new file");
    return {};
}

// The file a name leads to, links followed; empty, with the reason, when
// there is none (the file is gone, or the name leads to something without
// one, as /dev/stdin does to a pipe or to a file since deleted).
std::string resolved(const std::string &path, std::string &fault)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    if (error)
        fault = "cannot find the file: " + error.message();
    return error ? std::string() : real.string();
}

std::string folder_of(const std::string &target)
{
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// The new file's contents, on the disk, and the old file's mode.
std::string fill(int fd, const std::string &text, mode_t mode)
{
    std::string fault = write_all(fd, text);
    if (fault.empty() && ::fchmod(fd, mode) != 0)
        fault = fault_text("cannot set the new file's permissions");
    return fault;
}

// Closes the new file and renames it over the target; a new file left with
// a name is removed when anything failed.
std::string finish_new_file(int fd, const std::string &name, const std::string &target, std::string fault)
{
    if (::close(fd) != 0 && fault.empty())
        fault = fault_text("cannot close the new file");
    if (fault.empty() && std::rename(name.c_str(), target.c_str()) != 0)
        fault = fault_text("cannot rename the new file over the old one");
    if (!fault.empty() && !name.empty())
        ::unlink(name.c_str());
    return fault;
}

// Letters for a new file's name. They need not be secret: a name that is
// taken is never used, whoever took it. Without the kernel's random bytes
// the clock stands in.
std::string random_letters(std::size_t count)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[16] = {};
    count = std::min(count, sizeof bytes);
    if (::getrandom(bytes, count, 0) != static_cast<ssize_t>(count)) {
        std::uint64_t seed = static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        for (std::size_t i = 0; i < count; ++i, seed = seed * 6364136223846793005u + 1442695040888963407u)
            bytes[i] = static_cast<unsigned char>(seed >> 56);
    }
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += letters[bytes[i] % (sizeof letters - 1)];
    return text;
}

// Gives the unnamed file a name of its own beside the target, for the
// rename. linkat never replaces nor follows whatever holds a name (EEXIST),
// so a taken name is passed over for another. Without /proc, AT_EMPTY_PATH
// links the descriptor itself where the system allows it. Returns 0, or -1
// with errno set.
int name_unnamed_file(int fd, const std::string &target, std::string &name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int tries = 0; tries < 100; ++tries) {
        const std::string candidate = target + ".new-" + random_letters(6);
        int result = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW);
        if (result != 0 && errno == ENOENT)
            result = ::linkat(fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH);
        if (result == 0) {
            name = candidate;
            return 0;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// The file system refuses unnamed files (or the kernel predates them and
// takes O_TMPFILE's O_DIRECTORY for an attempt to write a folder).
bool unnamed_files_refused(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Writes the new file without a name (O_TMPFILE), so that a run killed
// while writing it leaves nothing behind, and names it only once it is
// whole, just before the rename. Sets `refused` when the system has no such
// files, or no way to name one, and nothing was done.
std::string replace_through_unnamed_file(const std::string &target, const std::string &text, mode_t mode,
                                         bool &refused)
{
    refused = false;
    const int fd = ::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && unnamed_files_refused(errno)) {
        refused = true;
        return {};
    }
    if (fd < 0)
        return fault_text("cannot create the new file");
    std::string fault = fill(fd, text, mode);
    std::string name;
    if (fault.empty() && name_unnamed_file(fd, target, name) != 0) {
        if (errno == ENOENT) {
            ::close(fd);
            refused = true;
            return {};
        }
        fault = fault_text("cannot name the new file");
    }
    return finish_new_file(fd, name, target, fault);
}

// Creates the new file beside the target under a name no one can guess or
// take first: mkostemp opens it with O_CREAT | O_EXCL, which never follows a
// link left at the name. The file starts with mode 0600 and gets the old
// file's mode once it is whole.
std::string replace_through_named_file(const std::string &target, const std::string &text, mode_t mode)
{
    std::string name = target + ".new-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return fault_text("cannot create the new file");
    return finish_new_file(fd, name, target, fill(fd, text, mode));
}

} // namespace

std::string replace_file(const std::string &path, const std::string &text, NewFileWay way)
{
    // Only a file that is there is replaced: a new one made beside a name
    // that leads nowhere would land wherever the name itself is (in /dev,
    // for /dev/stdin).
    std::string fault;
    const std::string target = resolved(path, fault);
    if (target.empty())
        return fault;
    struct stat old_status {};
    if (::stat(target.c_str(), &old_status) != 0)
        return fault_text("cannot find the file");
    if (!S_ISREG(old_status.st_mode))
        return "not a regular file";
    // The rename needs only the folder's permission; the file's own says
    // whether this user may change it. The effective IDs decide, as for an
    // open for writing.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return fault_text("the file is not writable");
    const mode_t mode = old_status.st_mode & 07777;
    if (way == NewFileWay::unnamed_first) {
        bool refused = false;
        fault = replace_through_unnamed_file(target, text, mode, refused);
        if (!refused)
            return fault;
    }
    return replace_through_named_file(target, text, mode);
}
