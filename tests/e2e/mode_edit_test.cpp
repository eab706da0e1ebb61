// --set timing, modeline and size, and --edit new: the mode a block is given
// is the mode edid-decode reads back from it, computed as edid-decode
// --cvt and Debian's cvt compute CVT modes; every block made conforms.
#include <algorithm>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "edid_decode_reference.h"
#include "mode_reference.h"

namespace {

// Each test hands edit() the settings as text, then has edid-decode read the written block through
// decoded(), so the expected values come from references outside the program. Output names must be
// new within a test, because --edit refuses a file that exists; that is why the loops number their
// files. Refusals are checked the other way round, by the exact message, status 1 and an output
// file that reads as empty.
class ModeEdit : public DisplayRun {
protected:
    // Tests that need a variant change a copy and restore its checksum, so this block stays the
    // unedited side of every comparison.
    const Bytes quill = sample_file("quill-19a.txt"); // 1280x1024, range limits 56-76 Hz, 30-82 kHz, 110 MHz

    // The base class sets up first, since the files written here go into the run's own directory.
    // nothing.json holds text that is no display description, so an edit has no usable display to
    // lean on.
    void SetUp() override
    {
        DisplayRun::SetUp();
        write_file("nothing.json", "not a display");
        write_file("QUILL.TXT", hex_text(quill));
    }

    // Runs --edit with one --set per entry of sets, in the order given, which lets a test check
    // that the order makes no difference. Each entry stays a single argument, so the blanks and
    // quotes inside a modeline arrive as part of the value.
    ProgramResult edit(const std::string &in, const std::string &out, const std::vector<std::string> &sets)
    {
        std::vector<std::string> args = {"--edit", in, out};
        for (const std::string &set : sets) {
            args.push_back("--set");
            args.push_back(set);
        }
        // Both file names are passed bare and the run is given dir, the same place where decoded()
        // and read_file() look for the result.
        return run_program({DDCEDID_SIM_PATH, args, {{"DDCEDID_DISPLAY", dir + "/nothing.json"}}, dir});
    }

    DecodedFile decoded(const std::string &name) { return edid_decode_file(dir + "/" + name); }

    // Returns the last line with its newline. The search starts at size() - 2 to step over the
    // final newline: in "a\nb\n" it finds index 1 and returns "b\n". With a single line rfind
    // gives npos, and npos + 1 wraps to 0, so the whole text comes back.
    std::string last_line(const std::string &out) const
    {
        return out.substr(out.rfind('\n', out.size() - 2) + 1);
    }
};

// How far Debian's cvt computes the mode as CVT does.
enum XcvtAgrees {
    // The complete mode must equal cvt's, with no field adjusted first.
    xcvt_all,
    // All but where the horizontal sync starts: in some modes cvt starts
    // it 8 pixels later, where edid-decode --cvt agrees with ddcedid.
    xcvt_but_sync_start,
    // cvt is still run for these rows, but its result is not compared; edid-decode --cvt is then
    // the one reference.
    xcvt_none,
};

// One row of the CVT table. The numbers repeat what the timing text says, because the program gets
// the text and the references get the numbers; a row changed in one place must be changed in the
// other. rb is 0 for normal blanking, 1 for rb and 2 for rb2.
struct CvtCase {
    const char *timing;
    int width, height, fps, rb;
    XcvtAgrees xcvt;
};

// Each aspect ratio's vertical sync (4:3 4, 16:9 5, 16:10 6, 5:4 and 15:9
// 7, other 10), the blanking's 20% floor at low rates, reduced blanking's
// fixed porches, rb2's odd widths and 1 kHz clock.
const CvtCase cvt_cases[] = {
    {"640x480@60", 640, 480, 60, 0, xcvt_but_sync_start},
    {"800x600@75", 800, 600, 75, 0, xcvt_all},
    {"1024x768@60", 1024, 768, 60, 0, xcvt_all},
    {"1280x1024@60", 1280, 1024, 60, 0, xcvt_but_sync_start},
    {"1280x800@60", 1280, 800, 60, 0, xcvt_all},
    {"1280x768@60", 1280, 768, 60, 0, xcvt_none}, // 15:9: cvt gives it the 10 lines of an odd ratio
    {"1024x600@60", 1024, 600, 60, 0, xcvt_but_sync_start},
    {"1920x1080@60", 1920, 1080, 60, 0, xcvt_all},
    {"1920x1200@50", 1920, 1200, 50, 0, xcvt_all},
    {"2560x1440@30", 2560, 1440, 30, 0, xcvt_all},
    {"3840x2160@24", 3840, 2160, 24, 0, xcvt_all},
    {"1920x1080@24", 1920, 1080, 24, 0, xcvt_but_sync_start}, // the blank at its floor of 20%
    {"640x480@240", 640, 480, 240, 0, xcvt_all},
    {"1920x1080@60rb", 1920, 1080, 60, 1, xcvt_all},
    {"2560x1600@60rb", 2560, 1600, 60, 1, xcvt_all},
    // cvt takes the clock from the estimated line period, not the frame's
    // pixels, and makes rb at multiples of 60 Hz only.
    {"1280x720@120rb", 1280, 720, 120, 1, xcvt_none},
    {"3840x2160@30rb", 3840, 2160, 30, 1, xcvt_none},
    {"2560x1440@144rb", 2560, 1440, 144, 1, xcvt_none},
    {"1920x1080@60rb2", 1920, 1080, 60, 2, xcvt_none}, // cvt has no rb2
    {"3840x2160@60rb2", 3840, 2160, 60, 2, xcvt_none},
    {"1366x768@60rb2", 1366, 768, 60, 2, xcvt_none},
    {"2560x1440@75rb2", 2560, 1440, 75, 2, xcvt_none},
    {"4095x2160@50rb2", 4095, 2160, 50, 2, xcvt_none},
};

// Checks each row twice: against the mode edid-decode --cvt computes, and, as far as the row's
// xcvt value allows, against cvt's. The first check also covers the clock being cut to what the
// descriptor can hold.
TEST_F(ModeEdit, ATimingIsTheCvtModeEdidDecodeReadsBack)
{
    int n = 0;
    for (const CvtCase &c : cvt_cases) {
        // The counter gives every row a fresh name; a repeated one would be refused as an existing
        // file.
        const std::string out = "CVT" + std::to_string(n++) + ".BIN";
        const ProgramResult r = edit("new", out, {"timing=" + std::string(c.timing)});
        // A failed edit leaves nothing to decode, so the test stops here instead of going on to
        // compare an absent block.
        ASSERT_EQ(r.status, 0) << c.timing << ": " << r.out;
        EXPECT_EQ(last_line(r.out), out + " block 0: good\n") << c.timing;
        Mode asked = edid_decode_cvt(c.width, c.height, c.fps, c.rb);
        // Guards the comparison below: without a reference mode, an equal result would prove
        // nothing.
        ASSERT_FALSE(asked.size.empty()) << c.timing;
        // rb2's clock in steps of 1 kHz, the descriptor's of 10 kHz.
        const long held = asked.khz / 10 * 10;
        // The integer division cuts the clock down and does not round it. 3840x2160@60rb2 gives
        // 522614 kHz, so held is 522610 and the program must report the difference. A clock that
        // is already a multiple of 10 kHz skips this check.
        if (held != asked.khz) {
            char line[160];
            // Builds the notice the program should print. For 522614 kHz the two clocks read
            // 522.614 and 522.61: %03ld and %02ld keep leading zeros in the fractions, and held %
            // 1000 / 10 drops the last digit, which is zero.
            std::snprintf(line, sizeof line,
                          "timing=%s: CVT gives %ld.%03ld MHz, and the descriptor holds "
                          "%ld.%02ld MHz (steps of 0.01 MHz)\n",
                          c.timing, asked.khz / 1000, asked.khz % 1000, held / 1000, held % 1000 / 10);
            EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
        }
        // From here the reference carries the cut clock, so every other field can be compared
        // together with it in one step.
        asked.khz = held;
        const DecodedFile file = decoded(out);
        EXPECT_EQ(file.dtd, asked) << c.timing;
        EXPECT_TRUE(file.conforms) << c.timing << "\n" << file.output;
        // The last argument is true for rb alone. An rb2 row therefore asks cvt for a normal mode,
        // which does no harm because those rows are marked xcvt_none.
        Mode xcvt = xcvt_mode(c.width, c.height, c.fps, c.rb == 1);
        if (c.xcvt == xcvt_but_sync_start) {
            // The difference is demanded, not just tolerated: if cvt starts to agree, this fails
            // and shows that the row belongs under xcvt_all.
            EXPECT_NE(xcvt.h_front, file.dtd.h_front) << c.timing << ": cvt agrees now";
            // Porch plus sync is where the sync ends. A start 8 pixels later with a sync 8 pixels
            // shorter gives the same sum, so only the start may differ.
            EXPECT_EQ(xcvt.h_front + xcvt.h_sync, file.dtd.h_front + file.dtd.h_sync) << c.timing;
            // With the known difference checked, both fields are overwritten so that the
            // comparison below still covers all the others.
            xcvt.h_front = file.dtd.h_front;
            xcvt.h_sync = file.dtd.h_sync;
        }
        if (c.xcvt != xcvt_none) {
            EXPECT_EQ(file.dtd, xcvt) << c.timing;
        }
    }
}

// A modeline and the label printed when its row fails. The same text goes to the program and to
// modeline_mode(), so no expected numbers are kept here.
struct ModelineCase {
    const char *modeline;
    const char *why; // what the row holds
};

// A modeline gives positions, and the descriptor's fields are the differences between them. In the
// 655.35 row the horizontal porch is 5118 - 4095 = 1023, the sync 6141 - 5118 = 1023 and the blank
// 8190 - 4095 = 4095; the vertical porch and sync are 63 each.
const ModelineCase modeline_cases[] = {
    {"148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync", "1080p"},
    {"Modeline \"1920x1080_60.00\"  173.00  1920 2048 2248 2576  1080 1083 1088 1120 -hsync +vsync",
     "a line as cvt prints it"},
    {"148.5 1920 2008 2052 2200 1080 1084 1089 1125 +HSync -VSync", "one decimal, mixed case"},
    {"modeline \"Quill 1080p\" 148.500 1920 2008 2052 2200 1080 1084 1089 1125 -hsync -vsync",
     "a name with a blank, three decimals"},
    {"74.25 1920 2008 2052 2200 1080 1084 1094 1125 interlace +hsync +vsync", "1080i"},
    {"13.50 720 739 801 858 480 488 494 525 -hsync -vsync interlace", "480i, the flags in any order"},
    {"655.35 4095 5118 6141 8190 4095 4158 4221 8190 +hsync -vsync",
     "every field at its most: clock, width, blanks, porches and syncs"},
    {"10.00 320 321 322 330 200 201 202 203 +hsync +vsync", "the least clock, porches and syncs of 1"},
};

// Compares the decoded timing with an independent reading of the same modeline, then checks in a
// second pass that each block conforms.
TEST_F(ModeEdit, AModelineIsTheModeEdidDecodeReadsBack)
{
    int n = 0;
    for (const ModelineCase &c : modeline_cases) {
        const std::string out = "LINE" + std::to_string(n++) + ".TXT";
        const ProgramResult r = edit("new", out, {"modeline=" + std::string(c.modeline)});
        ASSERT_EQ(r.status, 0) << c.why << ": " << r.out;
        const DecodedFile file = decoded(out);
        EXPECT_EQ(file.dtd, modeline_mode(c.modeline)) << c.why;
        // Two empty modes would compare equal, so the decoded one must also be shown to hold
        // something.
        EXPECT_FALSE(file.dtd.size.empty()) << c.why;
    }
    // File numbers and row indexes run in step, so row k names the modeline that made LINEk.TXT.
    for (int k = 0; k < n; ++k)
        EXPECT_TRUE(decoded("LINE" + std::to_string(k) + ".TXT").conforms) << modeline_cases[k].why;
}

// Holds the exact refusal for each kind of bad value. The message must be the same for a new block
// and for an existing one, and no output may appear.
TEST_F(ModeEdit, AModeTheDescriptorCannotHoldIsRefused)
{
    // Every badly formed timing gets this one message, whether the rate is missing, out of range
    // or followed by a stray blank.
    const std::string form = "timing takes WIDTHxHEIGHT@HZ, HZ 1 to 1000, with rb or rb2 after it for "
                             "reduced blanking (1920x1080@60, 3840x2160@60rb2)";
    // Shared by all badly formed modelines. It also covers a sync that ends where it starts (2008
    // 2008), which counts as positions out of order, while a porch of 0 gets a message of its own.
    const std::string line_form = "modeline takes the clock in MHz, 4 horizontal and 4 vertical positions in "
                                  "order, +hsync or -hsync, +vsync or -vsync, and interlace for an "
                                  "interlaced mode";
    // Many rows lie one step past a limit: 2944 - 1920 is a porch of 1024 against 1023, 1144 -
    // 1080 is 64 lines against 63, and 5176 - 1080 is a blank of 4096 against 4095. The interlaced
    // row breaks its rule three times, with a porch of 3, a sync of 5 and an even total of 1164.
    const std::pair<std::string, std::string> cases[] = {
        {"timing=4096x2160@30", "the mode has a width of 4096 pixels, and the descriptor holds at most 4095"},
        {"timing=4096x2160@30rb2", "the mode has a width of 4096 pixels, and the descriptor holds at most 4095"},
        {"timing=1920x4096@24rb", "the mode has a height of 4096 lines, and the descriptor holds at most 4095"},
        {"timing=3840x2160@120rb2",
         "the mode has a vertical front porch of 113 lines, and the descriptor holds at most 63"},
        {"timing=3840x2160@60", "the mode's pixel clock is 712750 kHz, and the descriptor holds 10.00 to "
                                "655.35 MHz in steps of 0.01 MHz"},
        {"timing=1366x768@60", "CVT makes widths in steps of 8 pixels, and rb2 in steps of 1: give 1360 "
                               "or 1368, rb2, or a modeline"},
        {"timing=1366x768@60rb", "CVT makes widths in steps of 8 pixels, and rb2 in steps of 1: give 1360 "
                                 "or 1368, rb2, or a modeline"},
        {"timing=1920x1080", form},
        {"timing=1920x1080@0", form},
        {"timing=1920x1080@1001", form},
        {"timing=1920x1080@60rb3", form},
        {"timing=1920X1080@60", form},
        {"timing=1920x1080@60 ", form},
        {"timing=x1080@60", form},
        {"timing=", form},
        {"timing", form},
        {"modeline=148.50 1920 2008 2052 2200 1080 1084 1089 1125", line_form},
        {"modeline=148.50 1920 2008 2052 2200 1080 1084 1089 +hsync +vsync", line_form},
        {"modeline=148.50 1920 2052 2008 2200 1080 1084 1089 1125 +hsync +vsync", line_form},
        {"modeline=148.50 1920 2008 2008 2200 1080 1084 1089 1125 +hsync +vsync", line_form},
        {"modeline=148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync doublescan", line_form},
        {"modeline=148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync -hsync +vsync", line_form},
        {"modeline=148,50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync", line_form},
        {"modeline=\"unclosed 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync", line_form},
        {"modeline=", line_form},
        {"modeline=25.17 640 640 736 800 480 490 492 525 -hsync -vsync",
         "the mode needs a width, a height, syncs and porches of 1 or more"},
        {"modeline=25.17 640 656 752 752 480 490 492 525 -hsync -vsync",
         "the mode needs a width, a height, syncs and porches of 1 or more"},
        {"modeline=25.17 640 656 752 800 480 480 482 525 -hsync -vsync",
         "the mode needs a width, a height, syncs and porches of 1 or more"},
        {"modeline=25.17 640 656 752 800 480 490 492 492 -hsync -vsync",
         "the mode needs a width, a height, syncs and porches of 1 or more"},
        {"modeline=9.99 320 321 322 330 200 201 202 203 +hsync +vsync",
         "the mode's pixel clock is 9990 kHz, and the descriptor holds 10.00 to 655.35 MHz in steps of "
         "0.01 MHz"},
        {"timing=1920x1080@1", "the mode's pixel clock is 2500 kHz, and the descriptor holds 10.00 to "
                               "655.35 MHz in steps of 0.01 MHz"},
        {"modeline=148.505 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync",
         "the descriptor holds the clock in steps of 0.01 MHz"},
        {"modeline=25.175 640 656 752 800 480 490 492 525 -hsync -vsync",
         "the descriptor holds the clock in steps of 0.01 MHz"},
        {"modeline=179.75 1920 2048 2248 2576 1080 1083 1088 1164 interlace -hsync +vsync",
         "an interlaced mode's descriptor holds one field: the height, the vertical porch and sync must "
         "be even, the total odd"},
        {"modeline=655.36 4095 5118 6141 8190 4095 4158 4221 8190 +hsync -vsync",
         "the mode's pixel clock is 655360 kHz, and the descriptor holds 10.00 to 655.35 MHz in steps of "
         "0.01 MHz"},
        {"modeline=100 4096 4100 4200 4300 1080 1084 1089 1125 +hsync +vsync",
         "the mode has a width of 4096 pixels, and the descriptor holds at most 4095"},
        {"modeline=100 1920 2944 3000 4000 1080 1084 1089 1125 +hsync +vsync",
         "the mode has a horizontal front porch of 1024 pixels, and the descriptor holds at most 1023"},
        {"modeline=100 1920 2008 3032 4000 1080 1084 1089 1125 +hsync +vsync",
         "the mode has a horizontal sync of 1024 pixels, and the descriptor holds at most 1023"},
        {"modeline=100 1920 2008 2052 6016 1080 1084 1089 1125 +hsync +vsync",
         "the mode has a horizontal blank of 4096 pixels, and the descriptor holds at most 4095"},
        {"modeline=100 1920 2008 2052 2200 1080 1144 1149 1200 +hsync +vsync",
         "the mode has a vertical front porch of 64 lines, and the descriptor holds at most 63"},
        {"modeline=100 1920 2008 2052 2200 1080 1084 1148 1200 +hsync +vsync",
         "the mode has a vertical sync of 64 lines, and the descriptor holds at most 63"},
        {"modeline=100 1920 2008 2052 2200 1080 1084 1089 5176 +hsync +vsync",
         "the mode has a vertical blank of 4096 lines, and the descriptor holds at most 4095"},
        {"size=0x30", "size takes WIDTHxHEIGHT in cm, each 1 to 255 (53x30)"},
        {"size=256x30", "size takes WIDTHxHEIGHT in cm, each 1 to 255 (53x30)"},
        {"size=53", "size takes WIDTHxHEIGHT in cm, each 1 to 255 (53x30)"},
        {"size=53x30x1", "size takes WIDTHxHEIGHT in cm, each 1 to 255 (53x30)"},
        {"size=53X30", "size takes WIDTHxHEIGHT in cm, each 1 to 255 (53x30)"},
        {"size=", "size takes WIDTHxHEIGHT in cm, each 1 to 255 (53x30)"},
    };
    // With "new", a bad size is reported as such although no mode is given either, so values are
    // checked before the missing mode is.
    for (const auto &[set, why] : cases) {
        for (const char *in : {"new", "QUILL.TXT"}) {
            const ProgramResult r = edit(in, "OUT.TXT", {set});
            // The setting is echoed exactly as given, down to the trailing blank in one of the
            // timing rows.
            EXPECT_EQ(r.out, "Error in --set " + set + " - " + why + "\n") << set;
            EXPECT_EQ(r.status, 1) << set;
            // All rows share OUT.TXT, so a file left behind by one refusal would show up here.
            EXPECT_TRUE(read_file("OUT.TXT").empty()) << set;
        }
    }
}

// A new block from defaults alone, then with every field given.
TEST_F(ModeEdit, ANewBlockHasItsDefaultsAndConforms)
{
    ProgramResult r = edit("new", "PLAIN.TXT", {"timing=1920x1080@60"});
    // The whole output is compared, so a default that is added, dropped or reordered has to be
    // changed here too.
    EXPECT_EQ(r.out, "defaults kept: vendor=ZZZ, product=0, serial=0, name=ddcedid, week=0, year=2026, "
                     "size=0x0 (none given)\nPLAIN.TXT block 0: good\n");
    EXPECT_EQ(r.status, 0);
    Facts facts = edid_decode_facts(dir + "/PLAIN.TXT");
    // The facts are compared as a complete set: the absence of "serial text" is checked as well,
    // since a new block gets none unless it is asked for.
    EXPECT_EQ(facts, (Facts{{"version", "1.4"},
                            {"manufacturer", "ZZZ"},
                            {"product", "0"},
                            {"serial", "0"},
                            {"made", "2026"},
                            {"name", "ddcedid"},
                            {"size", "not given"},
                            {"timing", "1920x1080 at 60 Hz, 173.00 MHz"},
                            {"extensions", "0"},
                            {"checksum", "ok"}}));
    const DecodedFile plain = decoded("PLAIN.TXT");
    EXPECT_TRUE(plain.conforms) << plain.output;
    // These defaults are not in the list the program prints, so they are checked in edid-decode's
    // text. The colours are 10-bit fractions: red x is 655 / 1024, shown as 0.6396, the nearest
    // below 0.64.
    for (const char *line :
         {"    Digital display\n", "    Bits per primary color channel: 8\n", "    Image size is variable\n",
          "    Gamma: 2.20\n", "    Default (sRGB) color space is primary color space\n",
          "    Red  : 0.6396, 0.3300\n", "    Green: 0.2998, 0.5996\n", "    Blue : 0.1503, 0.0595\n",
          "    White: 0.3125, 0.3291\n", "  Established Timings I & II: none\n", "  Standard Timings: none\n"})
        EXPECT_NE(plain.output.find(line), std::string::npos) << line;

    // The numbers have bytes that differ, 6419 being 1913h and 66051 being 10203h, so bytes stored
    // in the wrong order would decode as another number.
    r = edit("new", "FULL.BIN",
             {"vendor=QLL", "product=6419", "serial=66051", "name=Quill Dummy", "serial-text=QD000001",
              "week=14", "year=2025", "size=53x30",
              "modeline=148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync"});
    EXPECT_EQ(r.out, "defaults kept: none\nFULL.BIN block 0: good\n");
    facts = edid_decode_facts(dir + "/FULL.BIN");
    EXPECT_EQ(facts, (Facts{{"version", "1.4"},
                            {"manufacturer", "QLL"},
                            {"product", "6419"},
                            {"serial", "66051"},
                            {"made", "week 14 of 2025"},
                            {"name", "Quill Dummy"},
                            {"serial text", "QD000001"},
                            {"size", "53 cm x 30 cm"},
                            {"timing", "1920x1080 at 60 Hz, 148.50 MHz"},
                            {"extensions", "0"},
                            {"checksum", "ok"}}));
    const DecodedFile full = decoded("FULL.BIN");
    EXPECT_TRUE(full.conforms) << full.output;
    // The size goes into the block twice, as 53 x 30 cm for the screen and as 530 x 300 mm in the
    // timing descriptor; this checks the second.
    EXPECT_NE(full.output.find("148.500000 MHz (530 mm x 300 mm)"), std::string::npos) << "the timing's mm";

    // Week 255 is a model year, EDID 1.4's, as a new block is.
    r = edit("new", "MODEL.TXT", {"timing=1280x1024@60", "week=255", "year=2024"});
    EXPECT_EQ(r.status, 0) << r.out;
    // The same year byte now reads as a model year, so edid-decode must not report a week or a
    // year of manufacture.
    EXPECT_EQ(edid_decode_facts(dir + "/MODEL.TXT").at("made"), "model year 2024");
    EXPECT_TRUE(decoded("MODEL.TXT").conforms);
}

// A new block has no timing to fall back on, so exactly one timing or modeline must be given.
// Other fields do not make up for it, and a second mode is refused by naming the later setting.
TEST_F(ModeEdit, ANewBlockNeedsOneMode)
{
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{},
         "--edit new makes a block for one mode: give --set timing=WIDTHxHEIGHT@HZ or "
         "--set modeline=\"...\"\n"},
        {{"name=Dummy", "size=53x30"},
         "--edit new makes a block for one mode: give --set "
         "timing=WIDTHxHEIGHT@HZ or --set modeline=\"...\"\n"},
        {{"timing=1920x1080@60", "modeline=148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync"},
         "Error in --set modeline=148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync - timing and "
         "modeline both set the preferred timing: give one\n"},
        {{"timing=1920x1080@60", "timing=1280x1024@60"},
         "Error in --set timing=1280x1024@60 - the field is set twice\n"},
    };
    for (const auto &[sets, message] : cases) {
        const ProgramResult r = edit("new", "OUT.TXT", sets);
        EXPECT_EQ(r.out, message);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(read_file("OUT.TXT").empty());
    }
    // A file that exists is never replaced, by a new block neither.
    write_file("TAKEN.TXT", "keep me");
    // The timing itself is valid, which leaves the existing file as the only reason to refuse.
    const ProgramResult r = edit("new", "TAKEN.TXT", {"timing=1920x1080@60"});
    EXPECT_EQ(r.out,
              "Error saving to filename TAKEN.TXT - it exists already, and --edit never replaces a file\n");
    EXPECT_EQ(read_file("TAKEN.TXT"), "keep me");
}

// A block's range limits are widened as far as the new preferred timing
// needs and no further; edid-decode then finds the timing inside them.
TEST_F(ModeEdit, TheRangeLimitsAreWidenedToHoldTheTiming)
{
    // Pins the starting limits, since each expected result below is these numbers with only the
    // needed ends moved.
    EXPECT_EQ(decoded("QUILL.TXT").range_limits, "56-76 Hz V, 30-82 kHz H, max dotclock 110 MHz");
    Bytes three = quill;
    // Byte 19 is the EDID revision, so this copy is a 1.3 block, where the limits cannot go above
    // 255.
    three[19] = 3;
    three[82] = 0x00; // default GTF: bare limits are EDID 1.4's
    write_file("QUILL13.TXT", hex_text(with_checksum(three)));
    // Low ends round down and high ends round up. 640x480@50 really runs at 49.67 Hz and 24.69
    // kHz, so the limits open to 49 and 24. 2560x1440@144rb needs 604.25 MHz, and the clock limit
    // goes up in tens to 610. The interlaced row counts its 60 fields, not its 30 frames, and so
    // changes nothing.
    const struct {
        const char *in;
        const char *set;
        const char *limits;
    } cases[] = {
        {"QUILL.TXT", "timing=1280x1024@60", "56-76 Hz V, 30-82 kHz H, max dotclock 110 MHz"},
        {"QUILL.TXT", "timing=640x480@50", "49-76 Hz V, 24-82 kHz H, max dotclock 110 MHz"},
        {"QUILL.TXT", "timing=2560x1440@144rb", "56-144 Hz V, 30-223 kHz H, max dotclock 610 MHz"},
        {"QUILL.TXT", "timing=640x480@300rb", "56-300 Hz V, 30-167 kHz H, max dotclock 140 MHz"},
        {"QUILL.TXT", "modeline=74.25 1920 2008 2052 2200 1080 1084 1094 1125 interlace +hsync +vsync",
         "56-76 Hz V, 30-82 kHz H, max dotclock 110 MHz"},
        {"QUILL13.TXT", "timing=1920x1200@60rb", "56-76 Hz V, 30-82 kHz H, max dotclock 160 MHz"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::string out = "WIDE" + std::to_string(n++) + ".TXT";
        const ProgramResult r = edit(c.in, out, {c.set});
        ASSERT_EQ(r.status, 0) << c.set << ": " << r.out;
        const DecodedFile file = decoded(out);
        // Comparing the full text also shows that the ends the timing did not need have stayed
        // where they were.
        EXPECT_EQ(file.range_limits, c.limits) << c.set;
        EXPECT_TRUE(file.conforms) << c.set << "\n" << file.output;
    }
    // With CVT support the limits hold the widest line (bytes 12 and 13 of
    // the descriptor) and a clock a few 0.25 MHz steps below byte 9's.
    Bytes cvt = quill;
    // The third and fourth bytes carry the values the comment names: 0Ch holds 3 in its upper six
    // bits, 3 x 0.25 = 0.75 MHz, and 160 counts steps of 8 pixels, 160 x 8 = 1280.
    const Bytes support = {0x04, 0x11, 0x0C, 160, 0x88, 0x18, 0x50, 60}; // 1280 pixels, 0.75 MHz less
    // The limits descriptor starts at 72 and its last eight bytes at 82, so the copy ends exactly
    // at the descriptor's end, byte 89.
    std::copy(support.begin(), support.end(), cvt.begin() + 72 + 10);
    write_file("CVTQ.TXT", hex_text(with_checksum(cvt)));
    const DecodedFile narrow = decoded("CVTQ.TXT");
    // The block was patched by hand, so it is shown to be valid and to say what was meant (110 -
    // 0.75 = 109.25 MHz) before the edit is judged on it.
    ASSERT_TRUE(narrow.conforms) << narrow.output;
    ASSERT_NE(narrow.output.find("Max active pixels per line: 1280\n"), std::string::npos);
    ASSERT_NE(narrow.output.find("Real max dotclock: 109.25 MHz\n"), std::string::npos);
    ASSERT_EQ(edit("CVTQ.TXT", "CVTW.TXT", {"timing=1920x1200@60rb"}).status, 0);
    const DecodedFile wide = decoded("CVTW.TXT");
    EXPECT_EQ(wide.range_limits, "56-76 Hz V, 30-82 kHz H, max dotclock 160 MHz");
    EXPECT_NE(wide.output.find("Max active pixels per line: 1920\n"), std::string::npos) << wide.output;
    // The line appears when a clock reduction is stored. Its absence shows that widening to 160
    // MHz also cleared the old 0.75 MHz.
    EXPECT_EQ(wide.output.find("Real max dotclock"), std::string::npos) << "the whole 160 MHz";
    EXPECT_TRUE(wide.conforms) << wide.output;

    // Before EDID 1.4 the limits hold no rate above 255.
    const ProgramResult r = edit("QUILL13.TXT", "OUT.TXT", {"timing=640x480@300rb"});
    // The revision 1.4 block took this same timing in the table above. Only the 300 Hz is over the
    // limit, but the message names both rates.
    EXPECT_EQ(r.out, "Error in --set timing=640x480@300rb - the range limits descriptor holds rates up to "
                     "255 Hz and 255 kHz before EDID 1.4, and the mode needs 300 Hz and 167 kHz\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(read_file("OUT.TXT").empty());
}

// The preferred timing keeps its image size unless size gives one, in
// either order; the change list names the bytes.
TEST_F(ModeEdit, SizeSetsTheScreenAndTheTimingsMillimetres)
{
    // The expected block is built by hand, byte by byte, and used to predict the change list, so
    // the program's own arithmetic is not relied on.
    Bytes sized = quill;
    sized[21] = 60;
    sized[22] = 34;
    sized[66] = 600 & 0xFF; // descriptor 1's image size, 600 mm x 340 mm
    sized[67] = 340 & 0xFF;
    // The upper bits of both sizes share one byte: 600 >> 8 is 2 and 340 >> 8 is 1, giving 21h,
    // with 58h and 54h in the two bytes before it.
    sized[68] = (600 >> 8) << 4 | 340 >> 8;
    sized = with_checksum(sized);
    std::string changes;
    // The offsets are in rising order because the list is compared as one text, checksum last.
    for (const auto &[offset, field] : std::vector<std::pair<std::size_t, std::string>>{{21, "screen size"},
                                                                                        {22, "screen size"},
                                                                                        {66, "descriptor 1"},
                                                                                        {67, "descriptor 1"},
                                                                                        {68, "descriptor 1"},
                                                                                        {127, "checksum"}}) {
        char line[64];
        std::snprintf(line, sizeof line, "%02Xh: was %02Xh, now %02Xh, %s\n", static_cast<unsigned>(offset),
                      quill[offset], sized[offset], field.c_str());
        // A byte that already held the new value is no change and must not be listed.
        if (quill[offset] != sized[offset])
            changes += line;
    }
    ProgramResult r = edit("QUILL.TXT", "SIZED.TXT", {"size=60x34"});
    EXPECT_EQ(r.out, changes + "SIZED.TXT block 0: good\n");
    EXPECT_TRUE(decoded("SIZED.TXT").conforms);
    // Run in both orders: the new timing must take the new size even when size comes first.
    for (const auto &sets : {std::vector<std::string>{"size=60x34", "timing=3840x2160@30"},
                             std::vector<std::string>{"timing=3840x2160@30", "size=60x34"}}) {
        // The first four letters of the first setting keep the names apart: BOTHsize.TXT and
        // BOTHtimi.TXT.
        const std::string out = "BOTH" + sets[0].substr(0, 4) + ".TXT";
        r = edit("QUILL.TXT", out, sets);
        ASSERT_EQ(r.status, 0) << r.out;
        const DecodedFile file = decoded(out);
        EXPECT_NE(file.output.find("MHz (600 mm x 340 mm)"), std::string::npos) << sets[0];
        EXPECT_EQ(edid_decode_facts(dir + "/" + out).at("size"), "60 cm x 34 cm") << sets[0];
        EXPECT_TRUE(file.conforms) << file.output;
    }
    r = edit("QUILL.TXT", "KEPT.TXT", {"timing=1920x1080@60"});
    // 376 x 301 mm is what the block's old preferred timing carried; only the mode was replaced.
    EXPECT_NE(decoded("KEPT.TXT").output.find("173.000000 MHz (376 mm x 301 mm)"), std::string::npos)
        << "the old timing's size kept";
}

TEST_F(ModeEdit, TheHelpEndsWithTheNewOptions)
{
    const ProgramResult r = run_program({DDCEDID_SIM_PATH, {"--help"}, {}, dir});
    // The newline and two blanks tie the match to the start of an option's own line, not to a
    // mention of --version elsewhere in the help.
    const std::size_t at = r.out.find("\n  --version ");
    ASSERT_NE(at, std::string::npos);
    // at is the newline before the --version line, so the search from at + 1 finds that line's
    // end, and the tail begins with the line after it.
    const std::string tail = r.out.substr(r.out.find('\n', at + 1) + 1);
    // The first entry has no newline in front because the tail starts with it; the others must
    // each begin a line.
    for (const char *option : {"  --edit new OUT ", "\n  --set timing=WxH@HZ ",
                               "\n  --set \"modeline=", "\n  --set size=WxH ", "\n  --override FILE "})
        EXPECT_NE(tail.find(option), std::string::npos) << option;
    // rfind() with position 0 can match only at the start, so this requires the new options to
    // follow --version directly.
    EXPECT_EQ(tail.rfind("  --edit new OUT ", 0), 0u) << "where the DOS program's help ends";
}

} // namespace
