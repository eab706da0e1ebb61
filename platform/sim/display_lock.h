// One run at a time on a described display: an exclusive flock on a lock
// file beside the description, "<description>.lock", taken before the
// description is read and held until its EEPROM contents are saved back.
// The lock file is left in place for the next run; a description reached
// through a symbolic link is locked beside the file it resolves to, where
// the save writes. A description with more than one hard link is refused:
// each name would be locked apart, and the save (a new file renamed over the
// name) would part the names.
#pragma once

#include <string>

class DisplayLock {
public:
    DisplayLock() = default;
    DisplayLock(const DisplayLock &) = delete;
    DisplayLock &operator=(const DisplayLock &) = delete;
    ~DisplayLock() { release(); }

    // Takes the lock of the description at path without waiting. Returns an
    // empty string, or the fault ("in use by another run" when another
    // process holds it). Nothing is locked, and nothing refused, when the
    // path is not a regular file (reading it will say what is wrong) or when
    // its folder is not writable (no run can save into it then). A regular
    // file with more than one hard link is refused.
    std::string take(const std::string &description);

    void release();

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
