// Whether two names lead to one file, on POSIX systems: each is resolved
// with realpath(); a name that is not there (yet) is its resolved folder and
// its last part, and a dangling link is followed to the name it points at.
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

namespace {

constexpr int link_limit = 40;

std::string folder_part(const std::string &name)
{
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

std::string last_part(const std::string &name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The link's target, taken from the link's own folder when relative; "" when
// the name is no link.
std::string link_target(const std::string &name)
{
    char target[PATH_MAX];
    const ssize_t length = readlink(name.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    target[length] = '\0';
    if (target[0] == '/')
        return target;
    return folder_part(name) + "/" + target;
}

std::string resolved(std::string name)
{
    char path[PATH_MAX];
    for (int depth = 0; depth < link_limit; ++depth) {
        if (realpath(name.c_str(), path) != nullptr)
            return path;
        const std::string target = link_target(name);
        if (target.empty())
            break;
        name = target;
    }
    if (realpath(folder_part(name).c_str(), path) != nullptr)
        return std::string(path) + "/" + last_part(name);
    return name;
}

} // namespace

bool platform_same_file(const char *first, const char *second)
{
    return resolved(first) == resolved(second);
}
