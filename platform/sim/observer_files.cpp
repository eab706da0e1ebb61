/*
 * Finds out whether the call log or the trace would overwrite a file that the run needs. Each
 * observer path is compared with the description and then with the run's files, first by device
 * and inode and, where that cannot decide, by resolved path. The check has to come before the
 * observers are opened, since opening creates them afresh.
 */
#include "observer_files.h"

#include <filesystem>

#include <sys/stat.h>

#include "control_escape.h"

namespace {

bool same_inode(const std::string &a, const std::string &b, bool &both_exist)
{
    struct stat first {};
    struct stat second {};
    both_exist = ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0;
    return both_exist && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::filesystem::path resolved(const std::string &path)
{
    // Made absolute first, because a relative path of which nothing exists yet would stay relative
    // and not match its absolute spelling.
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error)
        return path;
    const std::filesystem::path real = std::filesystem::weakly_canonical(full, error);
    return error ? full.lexically_normal() : real;
}

std::string check_one(const char *field, const std::string &observer, const std::string &description,
                      const std::vector<std::string> &run_files)
{
    // An empty path means that this observer is not asked for.
    if (observer.empty())
        return {};
    if (same_file(observer, description))
        return std::string(field) + ": names the display file itself";
    for (const std::string &file : run_files) {
        if (same_file(observer, file))
            return std::string(field) + ": names " + escape_controls(file) + ", a file of the command line";
    }
    return {};
}

} // namespace

bool same_file(const std::string &a, const std::string &b)
{
    bool both_exist = false;
    if (same_inode(a, b, both_exist))
        return true;
    // Two existing files with different inodes are settled as different; paths are compared only
    // when at least one could not be examined, such as a log not yet created.
    return !both_exist && resolved(a) == resolved(b);
}

std::string check_observer_files(const DisplayConfig &config, const std::string &description,
                                 const std::vector<std::string> &run_files)
{
    std::string fault = check_one("call_log", config.call_log_path, description, run_files);
    if (fault.empty())
        fault = check_one("trace", config.trace_path, description, run_files);
    return fault;
}
