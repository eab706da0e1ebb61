// The rule by which DDCEDID.COM refuses a -s name that DOS would not create
// exactly as written, built for the host.
#include <gtest/gtest.h>

#include <string>

#include "new_name_rule.h"

namespace {

// Runs a table of names through check_new_dos_name and compares the verdict for each one, plus the
// text in as where the verdict carries one. The check is called on plain strings, so no row needs
// a disk or a running DOS.
struct NameRuleCase {
    const char *name;
    NameVerdict verdict;
    std::string as; // what DOS would make of it (cut), or the device
};

TEST(DosNewNameRule, WhatDosWouldMakeOfABackupName)
{
    // Each part of a path is judged by itself: NINECHARS.TXT loses its ninth letter, LONGFOLDER
    // becomes LONGFOLD, and A.B.C keeps its first extension only. The first device met decides, so
    // NUL\CON.TXT reports NUL as a folder. In the last row every part fits eight and three; its 83
    // characters in total make it too long.
    const NameRuleCase cases[] = {
        {"BACKUP.TXT", NameVerdict::kept, ""},
        {"backup.bin", NameVerdict::kept, ""}, // DOS capitalizes: the same name
        {"NOEXT", NameVerdict::kept, ""},
        {"EXACTLY8.EXT", NameVerdict::kept, ""},
        {"C:\\SAVES\\MONITOR.TXT", NameVerdict::kept, ""},
        {"..\\UP.TXT", NameVerdict::kept, ""},
        {"A:B.TXT", NameVerdict::kept, ""},
        {"~$!#%&'()-@^_`{}.TXT", NameVerdict::cut, "~$!#%&'(.TXT"},
        {"NINECHARS.TXT", NameVerdict::cut, "NINECHAR.TXT"},
        {"A.TEXT", NameVerdict::cut, "A.TEX"},
        {"A.B.C", NameVerdict::cut, "A.B"},
        {"NAME.", NameVerdict::kept, ""},
        {"C:\\LONGFOLDER\\A.TXT", NameVerdict::cut, "C:\\LONGFOLD\\A.TXT"},
        {"DIR/SUB.FOLDER/A.TXT", NameVerdict::cut, "DIR/SUB.FOL/A.TXT"},
        {"B*.TXT", NameVerdict::pattern, ""},
        {"C:\\?\\A.TXT", NameVerdict::pattern, ""},
        {"A B.TXT", NameVerdict::bad_character, ""},
        {"A;B", NameVerdict::bad_character, ""},
        {"C:\\A:B", NameVerdict::bad_character, ""},
        {"A[1].TXT", NameVerdict::bad_character, ""},
        {"", NameVerdict::no_name, ""},
        {".TXT", NameVerdict::no_name, ""},
        {"C:\\SAVES\\", NameVerdict::no_name, ""},
        {"C:", NameVerdict::no_name, ""},
        {"..", NameVerdict::no_name, ""},
        {"NUL", NameVerdict::device, "NUL"},
        {"con.txt", NameVerdict::device, "CON"},
        {"C:\\SAVES\\PRN.BIN", NameVerdict::device, "PRN"},
        {"LPT1", NameVerdict::device, "LPT1"},
        {"CLOCK$", NameVerdict::device, "CLOCK$"},
        {"NUL\\X.TXT", NameVerdict::device_folder, "NUL"},
        {"COM1\\X.TXT", NameVerdict::device_folder, "COM1"},
        {"X\\prn\\Y.TXT", NameVerdict::device_folder, "PRN"},
        {"C:\\AUX.DIR\\Y.TXT", NameVerdict::device_folder, "AUX"},
        {"NUL\\CON.TXT", NameVerdict::device_folder, "NUL"},
        {"..\\.\\A.TXT", NameVerdict::kept, ""},
        {"COM5", NameVerdict::kept, ""},
        {"CONSOLE.TXT", NameVerdict::kept, ""},
        {"C:\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCD.TXT",
         NameVerdict::too_long, ""},
    };
    for (const NameRuleCase &c : cases) {
        const NameCheck check = check_new_dos_name(c.name);
        EXPECT_EQ(check.verdict, c.verdict) << c.name;
        // Only these three verdicts have their as compared. In the other rows the empty string is
        // a filler, and a text put there would test nothing.
        if (c.verdict == NameVerdict::cut || c.verdict == NameVerdict::device ||
            c.verdict == NameVerdict::device_folder) {
            EXPECT_EQ(std::string(check.as), c.as) << c.name;
        }
    }
    // The table has no column for the offending character, so it is checked here, on a name whose
    // second character is the bad one.
    EXPECT_EQ(check_new_dos_name("A+B.TXT").character, '+');
}

} // namespace
