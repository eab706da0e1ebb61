// Files a run creates and that must never replace one already there, on
// POSIX systems: the bytes go to a temporary file in the same folder, made
// by mkstemp (O_EXCL), and that file then takes the name with renameat2's
// RENAME_NOREPLACE, or with link() where the filesystem does not offer it.
// Neither ever replaces what holds the name.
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
int write_temporary(int fd, const std::string &temporary, const std::uint8_t *bytes,
                    std::size_t length)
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

int save(const char *name, const std::uint8_t *bytes, std::size_t length)
{
    const std::string folder = folder_of(name);
    std::string temporary = folder + ".ddcedid-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0 || write_temporary(fd, temporary, bytes, length) != 0 ||
        take_name(temporary, name) != 0)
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
