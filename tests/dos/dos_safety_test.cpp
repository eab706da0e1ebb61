// DDCEDID.COM's guards on DOS, in DOSBox with VDISPLAY.COM resident: -s
// names that DOS would change refused before the display is touched, the
// start-up's /? and @ files, devices refused as files, disk errors and a
// full disk reported with their reason (DOSTEST.COM keeps standard error),
// and every interrupt vector put back on every way out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "dos_suite.h"

namespace {

const Bytes good = edid_block(0);
const Bytes rescue = headerless(good);
const std::string good_text = hex_text(good) + "\r\n";

void write_case_files(const DosSession &session)
{
    session.write_file("GOOD.TXT", good_text);
    // A nested @ file after -f: dropped, the update would run.
    session.write_file("NEST.RSP", "-q -f GOOD.TXT\r\n@OTHER.RSP\r\n");
    session.write_file("OTHER.RSP", "-m 1\r\n");
    // Ctrl-Z ends a DOS text file: -m 1 after it is not a word.
    session.write_file("CTRLZ.RSP", std::string("-q -c GOOD.TXT\r\n\x1A-m 1\r\n"));
}

// -s names DOS would not keep as they are: each refused with its line, the
// EEPROM left alone although -f was given, and no file made.
struct NameCase {
    DosCase run;
    std::string line;
};

DosCase refused_name(const std::string &case_name, const std::string &backup)
{
    return {case_name, rescue, "-q -s " + backup + " -f GOOD.TXT", {}};
}

const std::vector<NameCase> names = {
    {refused_name("LONGEXT", "A.LONGEXT"), "Error saving to filename A.LONGEXT - DOS would save it as A.LON"},
    {refused_name("LONGBASE", "LONGNAME1.TXT"),
     "Error saving to filename LONGNAME1.TXT - DOS would save it as LONGNAME.TXT"},
    {refused_name("TWODOTS", "A.B.TXT"), "Error saving to filename A.B.TXT - DOS would save it as A.B"},
    {refused_name("FOLDER", "SUBFOLDER9\\A.TXT"),
     "Error saving to filename SUBFOLDER9\\A.TXT - DOS would save it as SUBFOLDE\\A.TXT"},
    {refused_name("STAR", "\"B*.TXT\""),
     "Error saving to filename B*.TXT - DOS reads * and ? in a name as a pattern"},
    {refused_name("QUESTION", "\"B?.TXT\""),
     "Error saving to filename B?.TXT - DOS reads * and ? in a name as a pattern"},
    // --edit's new file, refused in the same words (no backup is made).
    {{"EDITSTAR", {}, "--edit GOOD.TXT \"B*.TXT\"", {}},
     "Error saving to filename B*.TXT - DOS reads * and ? in a name as a pattern"},
    {refused_name("DEVNUL", "NUL"), "Error saving to filename NUL - NUL is a DOS device, not a file"},
    {refused_name("CONTXT", "con.txt"), "Error saving to filename con.txt - CON is a DOS device, not a file"},
    {refused_name("NULDIR", "NUL\\X.TXT"),
     "Error saving to filename NUL\\X.TXT - NUL is a DOS device, not a folder"},
    {refused_name("COM1DIR", "COM1\\X.TXT"),
     "Error saving to filename COM1\\X.TXT - COM1 is a DOS device, not a folder"},
    {refused_name("PRNDIR", "X\\PRN\\Y.TXT"),
     "Error saving to filename X\\PRN\\Y.TXT - PRN is a DOS device, not a folder"},
    {refused_name("PLUS", "A+B.TXT"), "Error saving to filename A+B.TXT - DOS does not keep '+' in a file name"},
};

std::vector<DosCase> runs_of(const std::vector<NameCase> &cases)
{
    std::vector<DosCase> runs;
    for (const NameCase &c : cases)
        runs.push_back(c.run);
    return runs;
}

// A name DOS keeps, in a folder whose path leaves no room for the
// temporary file's name beside it.
const std::string long_folder = "ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH";
const DosCase long_path{"LONGPATH", good, "-q -s " + long_folder + "\\A.TXT", {}, true};

// Run first, before VDISPLAY is resident: any serial control call would
// fail and say so.
const DosCase refused_without_display{"NODISP", {}, "-q -s A.LONGEXT", {}};
const DosCase device_folder_without_display{"NODISPD", {}, "-q -s NUL\\X.TXT", {}};

std::vector<DosCase> name_runs()
{
    std::vector<DosCase> runs = {refused_without_display, device_folder_without_display};
    for (const DosCase &c : runs_of(names))
        runs.push_back(c);
    runs.push_back(long_path);
    return runs;
}

class DosNames : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(name_runs(), write_case_files); }
};

TEST_F(DosNames, TheRefusalComesBeforeAnySerialControlCall)
{
    const DosOutcome o = session->outcome(refused_without_display);
    EXPECT_EQ(o.out, "Error saving to filename A.LONGEXT - DOS would save it as A.LON\r\n");
    EXPECT_EQ(o.status, 1);
    const DosOutcome device = session->outcome(device_folder_without_display);
    EXPECT_EQ(device.out, "Error saving to filename NUL\\X.TXT - NUL is a DOS device, not a folder\r\n");
    EXPECT_EQ(device.status, 1);
}

TEST_F(DosNames, AFolderPathTooLongForTheTemporaryFileIsSaid)
{
    const DosOutcome o = session->outcome(long_path);
    EXPECT_EQ(o.err, long_folder + "\\A.TXT could not be saved: the folder's path is too long\r\n");
    EXPECT_EQ(o.status, 1);
}

TEST_F(DosNames, ANameDosWouldChangeIsRefusedBeforeTheDisplay)
{
    ASSERT_GE(wall_seconds, 0.0) << session->dosbox_output;
    for (const NameCase &c : names) {
        const DosOutcome o = session->outcome(c.run);
        EXPECT_EQ(o.out, c.line + "\r\n") << c.run.name;
        EXPECT_EQ(o.status, 1) << c.run.name;
        if (!c.run.eeprom.empty()) {
            EXPECT_EQ(o.eeprom, rescue) << c.run.name << ": nothing written";
        }
    }
    for (const char *made : {"A.LON", "LONGNAME.TXT", "A.B", "A+B.TXT", "B*.TXT"})
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(session->dir()) / made)) << made;
}

// The start-up: /? is --help; an @ file ends at Ctrl-Z and may not name
// another one; a device is no @ file.
DosCase with_vdisplay_help(DosCase c)
{
    c.after = "VDISPLAY /? > " + c.name + ".VDH\r\n";
    return c;
}

const std::vector<DosCase> start_up = {
    with_vdisplay_help({"HELP", good, "/?", {"--help"}}),
    {"QHELP", good, "\"/?\"", {"/?"}},
    {"CTRLZ", good, "@CTRLZ.RSP", {"-q", "-c", "GOOD.TXT"}},
    {"NESTED", rescue, "@NEST.RSP", {}, true},
    {"ATCON", rescue, "-q -f GOOD.TXT @CON", {}, true},
    {"AT2048", good, "@FULL.RSP", {"-q", "-c", "GOOD.TXT"}},
    {"AT2049", rescue, "-q -f GOOD.TXT @OVER.RSP", {}, true},
};

// Response files at the most the start-up reads, and one byte over: blanks
// after the words, then a Ctrl-Z and text that is not read.
std::string response_file_of(const std::string &words, std::size_t bytes)
{
    return words + std::string(bytes - words.size(), ' ') + "\x1A-m 1\r\n";
}

void write_start_up_files(const DosSession &session)
{
    write_case_files(session);
    session.write_file("FULL.RSP", response_file_of("-q -c GOOD.TXT\r\n", 2048));
    session.write_file("OVER.RSP", response_file_of("-m 1\r\n", 2049));
}

class DosStartUp : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(start_up, write_start_up_files); }
};

TEST_F(DosStartUp, HelpAndAtFilesAsTheFrontEndTakesThem)
{
    for (const DosCase &c : {start_up[1], start_up[2], start_up[5]})
        expect_same_as_sim(c);
    // The help names the program as it was started, says that -l reads the
    // outputs (only the serial control services know them) and lists /?.
    const DosOutcome help = session->outcome(start_up[0]);
    std::string expected = session->reference(start_up[0]).out;
    for (std::size_t at = expected.find("ddcedid-sim"); at != std::string::npos;
         at = expected.find("ddcedid-sim", at))
        expected.replace(at, 11, "DDCEDID");
    // The options the DOS program has no room for end the help elsewhere.
    expected.erase(expected.find("  --edit new OUT "));
    const std::pair<std::string, std::string> dos_lines[] = {
        {"  -l          list the outputs and the EDID each holds, touching no display\n",
         "  -l          list the outputs and the EDID each holds, reading each output's block in turn\n"},
        {"  --help, -?  print this help\n", "  --help, -?, /?  print this help\n"},
    };
    for (const auto &[host, dos] : dos_lines) {
        const std::size_t at = expected.find(host);
        ASSERT_NE(at, std::string::npos) << host;
        expected.replace(at, host.size(), dos);
    }
    bool all_crlf = false;
    EXPECT_EQ(from_dos_text(help.out, &all_crlf), expected);
    EXPECT_TRUE(all_crlf);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(session->read_file("HELP.VDH"), vdisplay_usage);
}

TEST_F(DosStartUp, AnAtFileNamingAnotherOrADeviceIsRefused)
{
    const DosOutcome nested = session->outcome(start_up[3]);
    EXPECT_EQ(nested.err, "response file NEST.RSP names another one, @OTHER.RSP: not allowed\r\n");
    EXPECT_EQ(nested.out, "");
    EXPECT_EQ(nested.status, 1);
    EXPECT_EQ(nested.eeprom, rescue);
    const DosOutcome device = session->outcome(start_up[4]);
    EXPECT_EQ(device.err, "response file CON: a device, not a file\r\n");
    EXPECT_EQ(device.status, 1);
    EXPECT_EQ(device.eeprom, rescue);
    const DosOutcome over = session->outcome(start_up[6]);
    EXPECT_EQ(over.err, "response file OVER.RSP: more than 2048 bytes, the most one may hold\r\n");
    EXPECT_EQ(over.out, "");
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.eeprom, rescue);
}

// Devices named as files: each refused as a file that does not open, as
// ddcedid-sim refuses the missing file of that name (CON or AUX would wait
// for input, NUL would read as an empty file). VDISPLAY refuses one too,
// and a file that is there already, which /S never replaces.
DosCase with_vdisplay_save_to_nul(DosCase c)
{
    c.after = "VDISPLAY /S NUL > " + c.name +
              ".VDN\r\n"
              "VDISPLAY /S KEEP.TXT > " +
              c.name +
              ".VDK\r\n"
              "IF ERRORLEVEL 1 GOTO " +
              c.name +
              "K\r\n"
              "ECHO 0> " +
              c.name + ".VKR\r\nGOTO " + c.name +
              "L\r\n"
              ":" +
              c.name + "K\r\nECHO 1> " + c.name + ".VKR\r\n:" + c.name + "L\r\n";
    return c;
}

const std::string kept_text = "not an EEPROM: VDISPLAY /S leaves it\r\n";

const std::vector<DosCase> devices = {
    with_vdisplay_save_to_nul({"CNUL", good, "-q -c NUL", {"-q", "-c", "NUL"}}),
    {"FNUL", rescue, "-q -f nul", {"-q", "-f", "nul"}},
    {"FAUX", rescue, "-q -f AUX.TXT", {"-q", "-f", "AUX.TXT"}},
};

void write_device_files(const DosSession &session)
{
    write_case_files(session);
    session.write_file("KEEP.TXT", kept_text);
}

class DosDevices : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(devices, write_device_files); }
};

TEST_F(DosDevices, ADeviceIsNoFile)
{
    for (const DosCase &c : devices)
        expect_same_as_sim(c);
    EXPECT_EQ(session->read_file("CNUL.VDN"), "VDISPLAY: NUL is a device, not a file\r\n");
}

TEST_F(DosDevices, VdisplaySavesOverNoFile)
{
    EXPECT_EQ(session->read_file("CNUL.VDK"),
              "VDISPLAY: KEEP.TXT is there already: /S never replaces a file\r\n");
    EXPECT_EQ(session->read_file("CNUL.VKR"), "1\r\n");
    EXPECT_EQ(session->read_file("KEEP.TXT"), kept_text);
}

// A 360 KB FAT12 floppy whose every cluster is taken: no byte written past
// the first cluster of a file reaches it.
std::string full_floppy()
{
    std::string image(368640, '\0');
    const unsigned char boot[] = {0xEB, 0x3C, 0x90, 'D', 'D', 'C',  'E',  'D',  'I', 'D', ' ', 0x00, 0x02, 2,
                                  1,    0,    2,    112, 0,   0xD0, 0x02, 0xFD, 2,   0,   9,   0,    2,    0};
    std::memcpy(image.data(), boot, sizeof boot);
    image[510] = '\x55';
    image[511] = '\xAA';
    for (const std::size_t fat : {512u, 1536u}) {
        // Media byte, then 12-bit entries of FFFh (end of a chain) for all
        // 354 clusters: 1.5 bytes each.
        image[fat] = '\xFD';
        for (std::size_t i = 1; i < 3 + 354 * 3 / 2; ++i)
            image[fat + i] = '\xFF';
    }
    return image;
}

// The same floppy with its last cluster (355, 1024 bytes) free: a longer
// output fills it and is then cut short.
std::string floppy_with_one_free_cluster()
{
    std::string image = full_floppy();
    for (const std::size_t fat : {512u, 1536u}) {
        const std::size_t at = fat + 355 * 3 / 2;
        image[at] = static_cast<char>(image[at] & 0x0F);
        image[at + 1] = '\0';
    }
    return image;
}

// Files the runs write on a CD-ROM drive (D:, never writable) and a full
// floppy (A:), each with the DOSTEST V view of int 1Bh, 23h and 24h before
// and after it.
DosCase with_vectors(DosCase c)
{
    c.before = "DOSTEST V > " + c.name + ".V0\r\n";
    c.after = "DOSTEST V > " + c.name + ".V1\r\n";
    c.keep_errors = true;
    return c;
}

// Drives B: and R: write-protected by DOSTEST W: a create there raises a
// critical error, which DOSTEST E's own handler would answer with Abort; on
// R: DOS allows no Fail.
DosCase on_write_protected_drive(DosCase c)
{
    c = with_vectors(c);
    c.before = "DOSTEST W > " + c.name + ".W\r\n" + c.before;
    c.after += "VDISPLAY /S B:\\EE.TXT > " + c.name + ".VDB\r\n";
    return c;
}

const std::vector<DosCase> disks = {
    with_vectors({"CDROM", rescue, "-q -s D:\\SAVED.TXT -f GOOD.TXT", {}}),
    with_vectors({"FULLOUT", good, "-c GOOD.TXT", {}, true, "A:\\OUT.TXT"}),
    with_vectors({"UPDATE", rescue, "-q -f GOOD.TXT", {}}),
    with_vectors({"REFUSED", rescue, "-q -s A.LONGEXT -f GOOD.TXT", {}}),
    on_write_protected_drive({"WPROT", rescue, "-q -s B:\\SAVED.TXT -f GOOD.TXT", {}}),
    with_vectors({"NOFAIL", rescue, "-q -s R:\\SAVED.TXT -f GOOD.TXT", {}}),
    with_vectors({"ROFOLDER", rescue, "-q -s RO\\SAVED.TXT -f GOOD.TXT", {}}),
};

// A folder of the session's drive that takes no new file: mode 555, and for
// root, whom the mode does not stop, the file system's immutable flag.
// False when neither holds here.
bool set_immutable(const std::string &folder, bool on)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

bool make_read_only(const std::string &folder)
{
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                    std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                    std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    const std::string probe = folder + "/probe";
    if (std::FILE *f = std::fopen(probe.c_str(), "w")) {
        std::fclose(f);
        std::remove(probe.c_str());
        set_immutable(folder, true);
        if (std::FILE *g = std::fopen(probe.c_str(), "w")) {
            std::fclose(g);
            std::remove(probe.c_str());
            return false;
        }
    }
    return true;
}

void make_writable(const std::string &folder)
{
    set_immutable(folder, false);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

class DosDisks : public DosSuite {
protected:
    static void SetUpTestSuite()
    {
        session = std::make_unique<DosSession>();
        std::filesystem::create_directory(session->dir() + "/CD");
        read_only_folder = make_read_only(session->dir() + "/RO");
        session->write_file("FULL.IMG", full_floppy());
        session->drives = "mount d \"" + session->dir() + "/CD\" -t cdrom\n" + "imgmount a \"" +
                          session->dir() + "/FULL.IMG\" -t floppy\n";
        write_case_files(*session);
        wall_seconds = session->run(disks);
        std::printf("DOSBox session of %zu runs: %.1f s\n", disks.size(), wall_seconds);
    }

    static void TearDownTestSuite()
    {
        make_writable(session->dir() + "/RO");
        DosSuite::TearDownTestSuite();
    }

    static inline bool read_only_folder = false;
};

TEST_F(DosDisks, AReadOnlyFolderFailsTheSaveWithItsReason)
{
    if (!read_only_folder)
        GTEST_SKIP() << "no folder here refuses new files to this user";
    const DosOutcome o = session->outcome(disks[6]);
    EXPECT_EQ(o.err, "RO\\SAVED.TXT could not be saved: the folder is read-only or full\r\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.eeprom, rescue) << "the update never began";
}

TEST_F(DosDisks, AReadOnlyDriveFailsTheSaveWithItsReason)
{
    ASSERT_GE(wall_seconds, 0.0) << session->dosbox_output;
    const DosOutcome o = session->outcome(disks[0]);
    EXPECT_EQ(o.err, "D:\\SAVED.TXT could not be saved: the drive is read-only (a CD-ROM drive)\r\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.eeprom, rescue) << "the update never began";
}

// The critical error handler answers Fail: the create fails with the
// critical error's reason, and the run ends by itself before the update.
TEST_F(DosDisks, AWriteProtectedDiskFailsTheSaveWithItsReason)
{
    ASSERT_EQ(session->read_file("WPROT.W"), "DOSTEST: drives B: and R: are write-protected from now on\r\n");
    const DosOutcome o = session->outcome(disks[4]);
    EXPECT_EQ(o.err, "B:\\SAVED.TXT could not be saved: the disk is write-protected\r\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.eeprom, rescue);
    EXPECT_EQ(session->read_file("WPROT.VDB"),
              "VDISPLAY: cannot write B:\\EE.TXT: the disk is write-protected\r\n");
}

// Where DOS allows no Fail the handler answers Abort, and DOS ends the
// program there (ERRORLEVEL 2 from DOSTEST W): nothing written, and the
// vectors it held were put back by the handler itself.
TEST_F(DosDisks, ACriticalErrorWithoutFailEndsTheRunBeforeAnyWrite)
{
    const DosOutcome o = session->outcome(disks[5]);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, 99) << "ended by DOS, not by itself";
    EXPECT_EQ(o.eeprom, rescue);
}

TEST_F(DosDisks, AFullDiskFailsStandardOutputWithItsReason)
{
    const DosOutcome o = session->outcome(disks[1]);
    EXPECT_EQ(o.err, "standard output could not be written: the disk is full\r\n");
    EXPECT_EQ(o.status, 1);
}

TEST_F(DosDisks, EveryVectorIsPutBackOnEveryWayOut)
{
    for (const DosCase &c : disks) {
        const std::string before = session->read_file(c.name + ".V0");
        EXPECT_NE(before.find("24="), std::string::npos) << c.name;
        EXPECT_EQ(session->read_file(c.name + ".V1"), before) << c.name;
    }
    EXPECT_EQ(session->outcome(disks[2]).eeprom, good) << "the update went through";
}

} // namespace

namespace {

// A -s backup onto the full floppy: DOSBox would answer its writes as done
// and put the bytes outside any file (the file is shorter than a cluster),
// so the free space is asked first. The run fails with one line before the
// update, the EEPROM untouched, and no backup on the disk.
const std::vector<DosCase> full_disk_backups = {
    {"FULLTXT", rescue, "-q -s A:\\SAVED.TXT -f GOOD.TXT", {}, true},
    {"FULLBIN", rescue, "-q -s A:\\SAVED.BIN -f GOOD.TXT", {}, true},
};

// Standard output onto B:, whose one free cluster takes the first 1024
// bytes of a decoded block's lines and no more.
const DosCase output_past_the_free_space{"PARTOUT", good, "-d -c GOOD.TXT", {}, true, "B:\\OUT.TXT"};

class DosFullDisk : public DosSuite {
protected:
    static void SetUpTestSuite()
    {
        session = std::make_unique<DosSession>();
        session->write_file("FULL.IMG", full_floppy());
        session->write_file("ONEFREE.IMG", floppy_with_one_free_cluster());
        session->drives = "imgmount a \"" + session->dir() +
                          "/FULL.IMG\" -t floppy\n"
                          "imgmount b \"" +
                          session->dir() + "/ONEFREE.IMG\" -t floppy\n";
        write_case_files(*session);
        std::vector<DosCase> runs = full_disk_backups;
        runs.push_back(output_past_the_free_space);
        wall_seconds = session->run(runs);
        std::printf("DOSBox session of %zu runs: %.1f s\n", full_disk_backups.size(), wall_seconds);
    }
};

std::size_t lines_in(const std::string &text)
{
    std::size_t lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}

TEST_F(DosFullDisk, OutputCutShortPartWayFailsTheRun)
{
    const DosOutcome o = session->outcome(output_past_the_free_space);
    EXPECT_EQ(o.err, "standard output could not be written: the disk is full\r\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.eeprom, good);
}

TEST_F(DosFullDisk, ABackupThatDidNotReachTheDiskFailsTheRun)
{
    ASSERT_GE(wall_seconds, 0.0) << session->dosbox_output;
    for (const DosCase &c : full_disk_backups) {
        const DosOutcome o = session->outcome(c);
        EXPECT_EQ(lines_in(o.out + o.err), 1u) << c.name << ":\n" << o.out << o.err;
        EXPECT_EQ(o.status, 1) << c.name;
        EXPECT_EQ(o.eeprom, rescue) << c.name << ": no update after a failed backup";
    }
    EXPECT_EQ(session->outcome(full_disk_backups[0]).err,
              "A:\\SAVED.TXT could not be saved: the disk is full\r\n");
    const std::string image = session->read_file("FULL.IMG");
    EXPECT_EQ(image.find("SAVED   TXT"), std::string::npos) << "no directory entry of the backup";
    EXPECT_EQ(image.find("SAVED   BIN"), std::string::npos);
}

} // namespace
