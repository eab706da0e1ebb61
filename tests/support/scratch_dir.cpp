#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::string make_scratch_dir(const std::string &purpose)
{
    std::error_code error;
    const fs::path tmp = fs::temp_directory_path(error);
    if (error) {
        errno = error.value();
        return "";
    }
    std::string pattern = (tmp / ("ddcedid_" + purpose + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return "";
    return pattern;
}

ScratchDir::ScratchDir(const std::string &purpose) : path_(make_scratch_dir(purpose))
{
    if (path_.empty())
        ADD_FAILURE() << "no scratch folder for " << purpose << ": " << std::strerror(errno);
}

ScratchDir::~ScratchDir()
{
    if (!path_.empty() && !kept_) {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
}

void ScratchDir::write(const std::string &name, const std::string &text) const
{
    std::ofstream(file(name), std::ios::binary) << text;
}

std::string ScratchDir::read(const std::string &name) const
{
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
