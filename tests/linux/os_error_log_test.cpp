/*
 * Checks the lines the error log writes, each made of a subject and a reason, where the reason is
 * a given text or the system's own for an errno. The tests write through a string stream or a C
 * stream and compare the whole output, so a line too many or too few fails as well.
 */
#include <cerrno>
#include <cstdio>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "os_error_log.h"

TEST(OsErrorLog, WritesOneLineNamingTheSubjectAndTheSystemsReason)
{
    std::ostringstream err;
    OsErrorLog log(err);
    log.report_errno("/dev/i2c-3", EACCES);
    log.report("/sys/class/drm", "no display connector with a DDC bus");
    EXPECT_EQ(err.str(), "/dev/i2c-3: Permission denied\n"
                         "/sys/class/drm: no display connector with a DDC bus\n");
}

TEST(OsErrorLog, ALineRepeatedAtOnceIsWrittenOnce)
{
    std::ostringstream err;
    OsErrorLog log(err);
    log.report_errno("/dev/i2c-3", EIO);
    log.report_errno("/dev/i2c-3", EIO);
    log.report_errno("/dev/i2c-3", ENXIO);
    // Written again, since another line came between: only the line directly before counts as a
    // repeat.
    log.report_errno("/dev/i2c-3", EIO);
    EXPECT_EQ(err.str(), "/dev/i2c-3: Input/output error\n"
                         "/dev/i2c-3: No such device or address\n"
                         "/dev/i2c-3: Input/output error\n");
}

TEST(OsErrorLog, RunsItsHookBeforeEachLineWritten)
{
    std::ostringstream err;
    // Writes to the same stream as the log, so the output itself shows the order, and that the
    // dropped repeat doesn't run the hook.
    OsErrorLog log(err, [&] { err << "[clear]"; });
    log.report_errno("/dev/i2c-3", EIO);
    log.report_errno("/dev/i2c-3", EIO);
    EXPECT_EQ(err.str(), "[clear]/dev/i2c-3: Input/output error\n");
}

// The program's own log writes to a C stream: the same lines, the same rule
// for a line repeated at once.
TEST(OsErrorLog, WritesTheSameLinesToACStream)
{
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    OsErrorLog log(file);
    log.report_errno("/dev/i2c-3", EIO);
    log.report_errno("/dev/i2c-3", EIO);
    log.report("/sys/class/drm", "no display connector with a DDC bus");
    // Needed between writing and reading the same stream; it also goes back to the start.
    std::rewind(file);
    char text[256] = {};
    const std::size_t got = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(text, got), "/dev/i2c-3: Input/output error\n"
                                      "/sys/class/drm: no display connector with a DDC bus\n");
}
