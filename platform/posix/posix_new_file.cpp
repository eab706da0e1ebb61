// Files a run creates and that must never replace one already there, on
// POSIX systems. The bytes go to a new file in the same folder:
// - without a name (O_TMPFILE) where the file system has such files, which
//   then takes the name with linkat(); a run killed before that leaves
//   nothing behind;
// - else to a temporary file made by mkstemp (O_EXCL), which then takes the
//   name with renameat2's RENAME_NOREPLACE, or with link() where the file
//   system does not offer it.
// None of these ever replaces what holds the name (EEXIST), nor follows a
// link found there.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"
#include "posix_io.h"

namespace {

// The folder the name is in, with its slash ("" for the current folder).
std::string folder_of(const char *name)
{
    const char *slash = std::strrchr(name, '/');
    return slash == nullptr ? std::string() : std::string(name, static_cast<std::size_t>(slash - name + 1));
}

// The mode an ordinary new file gets: 0666 less the umask.
mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// Removes the temporary file, keeping errno as the failure left it.
void discard(const std::string &temporary)
{
    const int cause = errno;
    unlink(temporary.c_str());
    errno = cause;
}

// Fills the temporary file and puts it on the disk. Returns 0, or 1 with
// errno set and the file removed.
int write_temporary(int fd, const std::string &temporary, const std::uint8_t *bytes, std::size_t length)
{
    if (fchmod(fd, new_file_mode()) != 0 || posix_write_all(fd, bytes, length) != 0 || fsync(fd) != 0) {
        discard(temporary);
        close(fd);
        return 1;
    }
    if (close(fd) != 0) {
        discard(temporary);
        return 1;
    }
    return 0;
}

// Gives the temporary file the name if nothing has it. Returns 0, or 1 with
// errno set (EEXIST when something took the name meanwhile). The temporary
// name is gone afterwards either way.
int take_name(const std::string &temporary, const char *name)
{
    int status = renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name, RENAME_NOREPLACE);
    if (status == 0)
        return 0;
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        // link() fails with EEXIST on anything at the name, a dangling link too.
        status = link(temporary.c_str(), name);
    }
    discard(temporary);
    return status == 0 ? 0 : 1;
}

// The name's folder entry reaches the disk too.
void sync_folder(const std::string &folder)
{
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// The file system refuses unnamed files (or the kernel predates them and
// takes O_TMPFILE's O_DIRECTORY for an attempt to write a folder).
bool unnamed_files_refused(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Gives the unnamed file the name, through /proc's link to the descriptor,
// or, without /proc, by linking the descriptor itself where the system
// allows it. Returns 0, or -1 with errno set (EEXIST when anything holds the
// name; ENOENT when neither way is open here).
int link_unnamed(int fd, const char *name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    if (linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0)
        return 0;
    if (errno == EPERM)
        errno = ENOENT;
    return -1;
}

// How the unnamed way ended.
enum class Unnamed { saved, failed, refused };

// The bytes in a file without a name, which takes the name once it is whole
// and on the disk. `refused` (errno untouched by a failure) when the system
// has no unnamed files here or no way to name one.
Unnamed save_unnamed(const std::string &folder, const char *name, const std::uint8_t *bytes, std::size_t length)
{
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return unnamed_files_refused(errno) ? Unnamed::refused : Unnamed::failed;
    if (fchmod(fd, new_file_mode()) != 0 || posix_write_all(fd, bytes, length) != 0 || fsync(fd) != 0) {
        const int cause = errno;
        close(fd);
        errno = cause;
        return Unnamed::failed;
    }
    if (link_unnamed(fd, name) != 0) {
        const int cause = errno;
        close(fd);
        errno = cause;
        return cause == ENOENT ? Unnamed::refused : Unnamed::failed;
    }
    if (close(fd) != 0) {
        // A failed save leaves nothing at the name.
        const int cause = errno;
        unlink(name);
        errno = cause;
        return Unnamed::failed;
    }
    return Unnamed::saved;
}

int save(const char *name, const std::uint8_t *bytes, std::size_t length)
{
    const std::string folder = folder_of(name);
    const Unnamed unnamed = save_unnamed(folder, name, bytes, length);
    if (unnamed == Unnamed::failed)
        return 1;
    if (unnamed == Unnamed::saved) {
        sync_folder(folder);
        return 0;
    }
    std::string temporary = folder + ".ddcedid-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0 || write_temporary(fd, temporary, bytes, length) != 0 || take_name(temporary, name) != 0)
        return 1;
    sync_folder(folder);
    return 0;
}

} // namespace

bool platform_name_taken(const char *name)
{
    struct stat status;
    return lstat(name, &status) == 0;
}

int platform_save_new_file(const char *name, const std::uint8_t *bytes, std::size_t length)
{
    if (save(name, bytes, length) == 0)
        return 0;
    std::fprintf(stderr, "%s could not be saved: %s\n", name, std::strerror(errno));
    return 1;
}

// Every name that is not taken can be created as it is written here.
int platform_check_new_name(const char *)
{
    return 0;
}
