#include "display_saver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "eeprom_text.h"

void store_images(nlohmann::ordered_json &document, bool outputs_listed,
                  const std::vector<SavedImage> &images)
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
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return fault_text("cannot write the new file");
        done += static_cast<std::size_t>(wrote);
    }
    if (::fsync(fd) != 0)
        return fault_text("cannot flush the new file");
    return {};
}

std::string resolved(const std::string &path)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    return error ? path : real.string();
}

// Creates the new file beside the target under a name no one can guess or
// take first: mkostemp opens it with O_CREAT | O_EXCL, which never follows a
// link left at the name. The file starts with mode 0600 and gets the old
// file's mode once it is whole.
int create_new_file(const std::string &target, std::string &name)
{
    std::string pattern = target + ".new-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        name = pattern;
    return fd;
}

} // namespace

std::string replace_file(const std::string &path, const std::string &text)
{
    const std::string target = resolved(path);
    struct stat old_status{};
    const bool exists = ::stat(target.c_str(), &old_status) == 0;
    if (exists && !S_ISREG(old_status.st_mode))
        return "not a regular file";
    // The rename needs only the folder's permission; the file's own says
    // whether this user may change it. The effective IDs decide, as for an
    // open for writing.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return fault_text("the file is not writable");
    const mode_t mode = exists ? (old_status.st_mode & 07777) : 0644;
    std::string temporary;
    const int fd = create_new_file(target, temporary);
    if (fd < 0)
        return fault_text("cannot create the new file");
    std::string fault = write_all(fd, text);
    if (fault.empty() && ::fchmod(fd, mode) != 0)
        fault = fault_text("cannot set the new file's permissions");
    if (::close(fd) != 0 && fault.empty())
        fault = fault_text("cannot close the new file");
    if (fault.empty() && std::rename(temporary.c_str(), target.c_str()) != 0)
        fault = fault_text("cannot rename the new file over the old one");
    if (!fault.empty())
        ::unlink(temporary.c_str());
    return fault;
}
