// The two system calls every POSIX backend needs whole: a write that goes on
// until every byte is out, and a lock that never waits.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes all `length` bytes, taking up short writes and EINTR. Returns 0, or
// -1 with errno set (EIO for a write that took nothing).
int posix_write_all(int fd, const std::uint8_t *bytes, std::size_t length);

// Takes an exclusive flock on fd without waiting, taking up EINTR. Returns 0,
// or -1 with errno set (EWOULDBLOCK: another open file holds it).
int posix_lock_now(int fd);
