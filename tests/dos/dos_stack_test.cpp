// The stack DDCEDID.COM uses on its deepest paths, measured in DOSBox:
// DOSTEST S paints the 64 KB block the program gets, and after the run
// finds the lowest byte below the stack top that the program changed. Each
// path's use, with 1 KB to spare for interrupt handlers and what the
// measured runs did not reach, must stay within the stack room the program
// reserves (its least stack pointer less its image end, from the link map).
// Each run's output is also held to ddcedid-sim's where the virtual display
// can stand in, so the paths measured are the ones meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "dos_suite.h"

namespace {

constexpr unsigned margin = 1024;

// DDCEDID's image end and least stack pointer as the build worked them out.
const ComSizes ddcedid = com_sizes_of("DDCEDID");

Bytes extension_block(int tag, int seed)
{
    Bytes b = {tag, 0x03, 0x04, 0x00};
    b.resize(128, 0x00);
    for (std::size_t i = 4; i < 127; ++i)
        b[i] = static_cast<int>(i * 5 + static_cast<std::size_t>(seed) * 31) & 0xFF;
    return with_checksum(b);
}

// Four blocks, the most DDCEDID.COM holds: a base block announcing three
// extensions, a CTA-861 one and two DisplayID ones.
Bytes four_blocks()
{
    Bytes edid = edid_block(2, 3);
    for (int k = 1; k < 4; ++k) {
        const Bytes extension = extension_block(k == 1 ? 0x02 : 0x70, k);
        edid.insert(edid.end(), extension.begin(), extension.end());
    }
    return edid;
}

const Bytes good = edid_block(0);
const Bytes four = four_blocks();

// A byte changed in each block (checksums left wrong): a difference in
// every block to list.
Bytes four_changed()
{
    Bytes b = four;
    for (std::size_t k = 0; k < 4; ++k) {
        b[128 * k + 20] ^= 0x10;
        b[128 * k + 100] ^= 0x01;
    }
    return b;
}

constexpr int matching_files = 90;

std::string pattern_file(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "P%03d.TXT", i);
    return name;
}

// Many words of a response file: a whole --edit with many a --set, its
// input named by a pattern.
const std::string edit_response = "--edit G[O]OD.TXT RSPNEW.TXT\r\n--set serial=4000000000\r\n"
                                  "--set vendor=QXZ\r\n--set product=65535\r\n--set week=53\r\n"
                                  "--set year=2020\r\n--set header\r\n";
const std::vector<std::string> edit_words = {
    "--edit",        "GOOD.TXT", "RSPNEW.TXT", "--set", "serial=4000000000", "--set", "vendor=QXZ", "--set",
    "product=65535", "--set",    "week=53",    "--set", "year=2020",         "--set", "header"};

// A response file near its 2,048-byte most, its last word a pattern that
// matches many files: the start-up's deepest path (the file's text on its
// stack while the names are found and sorted). The command line is then
// refused.
std::string many_words_response()
{
    std::string text = "-q -c GOOD.TXT\r\n";
    while (text.size() < 1900)
        text += "a-long-word-that-is-no-option-at-all-and-takes-up-the-file's-room\r\n";
    return text + "P*.TXT\r\n";
}

std::vector<std::string> many_words()
{
    std::vector<std::string> words;
    std::istringstream in(many_words_response());
    std::string word;
    while (in >> word) {
        if (word != "P*.TXT")
            words.push_back(word);
    }
    for (int i = 0; i < matching_files; ++i)
        words.push_back(pattern_file(i));
    return words;
}

DosCase measured(DosCase c)
{
    c.stack_above = ddcedid.image_end;
    c.keep_errors = true;
    return c;
}

// Byte 20 reads with bit 0 inverted after its first read: the read-back
// of an update differs from the file there.
DosCase unsteady(DosCase c)
{
    c.before = "VDISPLAY " + c.name + ".IN /U:20 > " + c.name + ".VDU\r\n";
    return c;
}

const std::vector<DosCase> cases = {
    measured({"HELP", {}, "--help", {"--help"}}),
    measured({"REFUSED", {}, "-q -m 9 -c GOOD.TXT -x", {"-q", "-m", "9", "-c", "GOOD.TXT", "-x"}}),
    measured({"EDITSET",
              {},
              "-d --edit GOOD.TXT NEW.TXT --set serial=7 --set vendor=ABC --set week=12",
              {"-d", "--edit", "GOOD.TXT", "NEW.TXT", "--set", "serial=7", "--set", "vendor=ABC", "--set",
               "week=12"}}),
    measured({"EDITBAD",
              {},
              "-d --edit GOOD.TXT BAD.TXT --set serial=7 --set vendor=ABC --set week=99",
              {"-d", "--edit", "GOOD.TXT", "BAD.TXT", "--set", "serial=7", "--set", "vendor=ABC", "--set",
               "week=99"}}),
    measured({"RSPEDIT", {}, "-d @EDIT.RSP", {}}),
    measured({"RSPMANY", {}, "@MANY.RSP", many_words()}),
    measured({"DECODE4", four, "-d -e", {"-d", "-e"}}),
    measured({"DIFF4", four, "-d -e -c CHANGED.TXT", {"-d", "-e", "-c", "CHANGED.TXT"}}),
    measured({"SAVE4", four, "-e -s SAVED.TXT", {"-e", "-s", "SAVED.TXT"}}),
    measured({"LIST", four, "-l", {"-l"}}),
    measured(unsteady({"UPDATE", headerless(good), "-d -f GOOD.TXT", {"-d", "-f", "GOOD.TXT"}})),
};

void write_files(const DosSession &session)
{
    session.write_file("GOOD.TXT", hex_text(good) + "\r\n");
    session.write_file("CHANGED.TXT", hex_text(four_changed()) + "\r\n");
    session.write_file("EDIT.RSP", edit_response);
    session.write_file("MANY.RSP", many_words_response());
    for (int i = 0; i < matching_files; ++i)
        session.write_file(pattern_file(i), "\r\n");
}

const DosCase &named(const std::string &name)
{
    for (const DosCase &c : cases) {
        if (c.name == name)
            return c;
    }
    throw std::runtime_error("no case " + name);
}

class DosStack : public DosSuite {
protected:
    static void SetUpTestSuite()
    {
        if (ddcedid.image_end != 0)
            run_session(cases, write_files);
    }

    // ddcedid-sim making the same file under another name in the session's
    // folder: the same output, name aside, the same status and bytes.
    static void expect_same_edit_as_sim(const DosCase &c, const std::string &out)
    {
        std::vector<std::string> words = c.words;
        const std::string sim_out = "S" + out;
        for (std::string &word : words)
            word = word == out ? sim_out : word;
        const ProgramResult sim = run_program(
            {DDCEDID_SIM_PATH, words, {{"DDCEDID_DISPLAY", session->dir() + "/none.json"}}, session->dir()});
        std::string expected = sim.out;
        for (std::size_t at = expected.find(sim_out); at != std::string::npos; at = expected.find(sim_out))
            expected.replace(at, sim_out.size(), out);
        const DosOutcome dos = session->outcome(c);
        bool all_crlf = false;
        EXPECT_EQ(from_dos_text(dos.out, &all_crlf), expected) << c.name;
        EXPECT_TRUE(all_crlf) << c.name;
        EXPECT_EQ(dos.status, sim.status) << c.name;
        EXPECT_EQ(session->read_file(out), session->read_file(sim_out)) << c.name;
    }

    // The bytes of stack the case's run used, as DOSTEST S wrote them; -1
    // when it wrote none.
    static int stack_used(const DosCase &c)
    {
        unsigned used = 0;
        unsigned lowest = 0;
        const std::string figure = session->read_file(c.name + ".STK");
        return std::sscanf(figure.c_str(), "stack used %u bytes, lowest %X", &used, &lowest) == 2
                   ? static_cast<int>(used)
                   : -1;
    }
};

TEST_F(DosStack, EveryDeepPathLeavesAMarginWithinTheStackRoom)
{
    ASSERT_NE(ddcedid.image_end, 0u) << "no image end in " << DDCEDID_DOS_DIR << "/com_sizes.txt";
    ASSERT_GE(wall_seconds, 0.0) << session->dosbox_output;
    const unsigned room = ddcedid.stack_floor - ddcedid.image_end;
    int deepest = 0;
    for (const DosCase &c : cases) {
        const int used = stack_used(c);
        ASSERT_GT(used, 0) << c.name << ": " << session->read_file(c.name + ".STK")
                           << session->read_file(c.name + ".OUT");
        std::printf("%-8s %5d bytes of stack\n", c.name.c_str(), used);
        EXPECT_LE(static_cast<unsigned>(used) + margin, room)
            << c.name << " uses " << used << " bytes of stack: with " << margin << " to spare, more than the "
            << room << " bytes of stack room DDCEDID.COM reserves";
        deepest = std::max(deepest, used);
    }
    std::printf("deepest %d bytes; stack room %u bytes; image end %04Xh, least SP %04Xh, %u bytes of the "
                "segment free\n",
                deepest, room, ddcedid.image_end, ddcedid.stack_floor, 0xFFF0 - ddcedid.stack_floor);
}

TEST_F(DosStack, TheMeasuredRunsTakeThePathsMeant)
{
    ASSERT_GE(wall_seconds, 0.0) << session->dosbox_output;
    for (const char *name : {"REFUSED", "RSPMANY", "DECODE4", "DIFF4"})
        expect_same_as_sim(named(name));
    // DOS's own help and -l, and a backup the virtual display cannot make
    // again beside DOS's.
    EXPECT_EQ(session->outcome(named("HELP")).out.rfind("usage: DDCEDID [-q]", 0), 0u);
    EXPECT_EQ(session->outcome(named("HELP")).status, 0);
    EXPECT_EQ(session->outcome(named("LIST")).out.rfind("-m 0: output-0 port-0 connected ZYX model 17185", 0),
              0u);
    EXPECT_EQ(session->outcome(named("SAVE4")).status, 0);
    expect_same_edit_as_sim(named("EDITSET"), "NEW.TXT");
    expect_same_edit_as_sim(named("EDITBAD"), "BAD.TXT");
    DosCase edit = named("RSPEDIT");
    edit.words = {"-d"};
    edit.words.insert(edit.words.end(), edit_words.begin(), edit_words.end());
    expect_same_edit_as_sim(edit, "RSPNEW.TXT");
    EXPECT_EQ(session->outcome(named("EDITBAD")).status, 1);
    EXPECT_EQ(session->outcome(named("RSPMANY")).status, 1);
    EXPECT_NE(session->outcome(named("DIFF4")).out.find("\r\n1E4h: device 51h, file 50h"), std::string::npos)
        << "a difference in the last block listed";
    EXPECT_EQ(parse_hex(session->read_file("SAVED.TXT")), four) << "all four blocks saved";
    const DosOutcome update = session->outcome(named("UPDATE"));
    EXPECT_NE(update.out.find("Update FAILURE\r\nthe display now holds 127 bytes of the file and 1 others\r\n"
                              "14h: device A4h, file A5h"),
              std::string::npos)
        << update.out;
    EXPECT_EQ(update.status, 1);
}

} // namespace
