// Fresh folders for tests: under the system's temporary folder (TMPDIR or
// /tmp), named ddcedid_<purpose>_XXXXXX and made by mkdtemp, so that tests
// running at the same time never share one.
#pragma once

#include <string>

// Makes a new folder and returns its path, or "" with errno set when none
// could be made.
std::string make_scratch_dir(const std::string &purpose);

// A scratch folder for one test, removed with everything in it when the
// object goes, unless kept.
class ScratchDir {
public:
    explicit ScratchDir(const std::string &purpose = "test");
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

    // Leaves the folder in place, to look at after a failure.
    void keep() { kept_ = true; }

    void write(const std::string &name, const std::string &text) const;
    std::string read(const std::string &name) const;

private:
    std::string path_;
    bool kept_ = false;
};
