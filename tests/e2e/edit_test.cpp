// --edit IN OUT [--set FIELD=VALUE]...: a new EDID file made from another
// without touching any display. Each OUT is read by edid-decode and read back
// by ddcedid-sim itself; a refusal writes nothing.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "display_fixture.h"
#include "edid_decode_reference.h"

namespace fs = std::filesystem;

namespace {

// The rules the refusals name.
std::string text_rule(const std::string &field)
{
    // Both text fields fill the 13 text bytes of a descriptor, so one sentence serves for name and
    // serial-text.
    return field + " takes 1 to 13 printable ASCII characters, the last not a blank";
}
const std::string week_rule =
    "week takes 0 (not given), 1 to 53, 54 (EDID 1.4), or 255 (the year is a model year, EDID 1.4)";
// The year after the one the program was built in is the latest it takes.
constexpr int latest_year = DDCEDID_LATEST_YEAR;
// The year is stored as one byte counted from 1990 and could reach 1990 + 255 = 2245, but the
// limit tests expect a refusal from latest_year + 1 on.
const std::string year_rule = "year takes 1990 to " + std::to_string(latest_year);

// The fixture gives each test the sample EDID as bytes in quill and as QUILL.TXT in the folder.
// edit() makes an OUT, file_bytes() turns it into numbers, and read_back() has both the simulator
// and edid-decode read it. edit() leaves display alone, while read_back() puts OUT on port 0 and
// goes through run().
class Edit : public DisplayRun {
protected:
    // Read when the fixture object is built, before SetUp() uses it, and new for each test.
    const Bytes quill = sample_file("quill-19a.txt"); // descriptors: timing, FDh, FCh, FFh

    void SetUp() override
    {
        // The base class makes the folder that write_file() needs, so it goes first.
        DisplayRun::SetUp();
        write_file("nothing.json", "not a display");
        write_file("QUILL.TXT", hex_text(quill));
    }

    // ddcedid-sim with a display description that does not even parse: an
    // edit never reads it (a run that did would fail), so it makes no
    // serial control call either.
    ProgramResult edit(const std::vector<std::string> &args)
    {
        // run_program() is called directly, because run() would write display.json, point the
        // program at it and parse it afterwards.
        return run_program({DDCEDID_SIM_PATH, args, {{"DDCEDID_DISPLAY", dir + "/nothing.json"}}, dir});
    }

    bool exists(const std::string &name) const { return fs::exists(dir + "/" + name); }

    std::string read(const std::string &name) const
    {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The blocks an EDID file holds, text or binary.
    Bytes file_bytes(const std::string &name) const
    {
        const std::string content = read(name);
        Bytes bytes;
        // An EDID in binary starts with the byte 00h of its header, while text starts with a digit
        // character, 30h for "00".
        if (!content.empty() && content[0] == '\0') {
            // Through unsigned char, FFh stays 255 instead of turning into -1 where char is
            // signed.
            for (const char c : content)
                bytes.push_back(static_cast<unsigned char>(c));
            return bytes;
        }
        std::istringstream in(content);
        std::string token;
        while (in >> token)
            bytes.push_back(std::stoi(token, nullptr, 16));
        return bytes;
    }

    // OUT read back: a display holding its bytes matches it, and the -d
    // decode of it agrees with edid-decode's. Returns edid-decode's facts.
    Facts read_back(const std::string &name)
    {
        const Bytes bytes = file_bytes(name);
        // Port 0 is given exactly the bytes of OUT, so the comparison with -c has to find no
        // difference. What the port held before is lost.
        output(0)["eeprom"] = hex_text(bytes);
        const std::vector<std::string> e = bytes.size() > 128 ? std::vector<std::string>{"-e"}
                                                              : std::vector<std::string>{};
        std::vector<std::string> args = {"-q", "-d", "-c", name};
        args.insert(args.end(), e.begin(), e.end());
        const ProgramResult r = run(args);
        // Starting the search at size() - 2 steps over the final line break, so rfind() finds the
        // break before the last line. With a single line it returns npos, and npos + 1 is 0, which
        // takes the whole text.
        EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), "Device and file match - no error\n")
            << name;
        const Facts reference = edid_decode_facts(dir + "/" + name);
        // The maps are compared whole, so a fact that only one of the programs prints fails too.
        // The decode of a file given to -c stands under the word "file", not under its name.
        EXPECT_EQ(ddcedid_facts(r.out, "file"), reference) << name;
        return reference;
    }
};

TEST_F(Edit, EachFieldTakesItsValueAndOutReadsBack)
{
    // Each entry of sets becomes one --set option; fact is a key of the facts map and value what
    // edid-decode has to show there.
    struct Case {
        std::vector<std::string> sets;
        const char *fact;
        const char *value;
    };
    // Number limits such as 0 and 4294967295 stand beside ordinary values. The name A=B shows that
    // the option is split at its first '='. With week=0 no week is shown and "made" is the year
    // alone; with week=255 the year becomes a model year.
    const Case cases[] = {
        {{"serial=4294967295"}, "serial", "4294967295"},
        {{"serial=0"}, "serial", "0"},
        {{"serial=66052"}, "serial", "66052"},
        {{"serial-text=QX19A000999"}, "serial text", "QX19A000999"},
        {{"serial-text=ABCDEFGHIJKLM"}, "serial text", "ABCDEFGHIJKLM"},
        {{"name=Quill 19A Lft"}, "name", "Quill 19A Lft"},
        {{"name=Left"}, "name", "Left"},
        {{"name= ~!"}, "name", " ~!"},
        {{"name=A=B"}, "name", "A=B"},
        {{"vendor=ABC"}, "manufacturer", "ABC"},
        {{"vendor=ZZZ"}, "manufacturer", "ZZZ"},
        {{"product=0"}, "product", "0"},
        {{"product=65535"}, "product", "65535"},
        {{"week=1"}, "made", "week 1 of 2023"},
        {{"week=54"}, "made", "week 54 of 2023"},
        {{"week=0"}, "made", "2023"},
        {{"week=255"}, "made", "model year 2023"},
        {{"year=1990"}, "made", "week 14 of 1990"},
        {{"year=2025", "week=30"}, "made", "week 30 of 2025"},
        {{"serial=7", "vendor=DEL", "product=16572"}, "manufacturer", "DEL"},
    };
    // n numbers the OUT files, because --edit refuses a name that exists; even numbers are .TXT
    // and odd ones .BIN.
    int n = 0;
    for (const Case &c : cases) {
        // Text and binary OUT files in turn.
        const std::string out = "OUT" + std::to_string(n) + (n % 2 == 0 ? ".TXT" : ".BIN");
        ++n;
        std::vector<std::string> args = {"--edit", "QUILL.TXT", out};
        for (const std::string &set : c.sets) {
            args.push_back("--set");
            args.push_back(set);
        }
        const ProgramResult r = edit(args);
        EXPECT_EQ(r.status, 0) << c.sets[0] << ": " << r.out;
        EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), out + " block 0: good\n") << c.sets[0];
        const Facts facts = read_back(out);
        // "(none)" keeps a missing fact an ordinary mismatch; at() alone would throw and cut the
        // remaining cases off.
        EXPECT_EQ(facts.count(c.fact) ? facts.at(c.fact) : "(none)", c.value) << c.sets[0];
        EXPECT_EQ(facts.at("checksum"), "ok") << c.sets[0];
    }
}

TEST_F(Edit, EveryChangedByteIsListedWithItsField)
{
    // The serial number goes from 66051 to 66052, 10203h to 10204h, and is stored low byte first,
    // so only 0Ch changes. The names differ in their ninth character: descriptor 3 starts at 5Ah,
    // its text at 5Fh, and 5Fh + 8 is 67h. Both bytes rise by one, so the checksum falls by two,
    // from BEh to BCh.
    const ProgramResult r = edit(
        {"--edit", "QUILL.TXT", "NEW.TXT", "--set", "serial=66052", "--set", "name=Quill 19B"});
    EXPECT_EQ(r.out, "0Ch: was 03h, now 04h, serial number\n"
                     "67h: was 41h, now 42h, descriptor 3\n"
                     "7Fh: was BEh, now BCh, checksum\n"
                     "NEW.TXT block 0: good\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read("NEW.TXT"), hex_text(file_bytes("NEW.TXT")) + "\n") << "the dump's text form";
}

// With no --set only the checksums are made right, and the message says
// what that means.
TEST_F(Edit, WithoutSetOnlyTheChecksumIsRecomputed)
{
    Bytes damaged = quill;
    // The flip lowers the byte by 16, which is why the checksum expected below rises by 16, from
    // BEh to CEh.
    damaged[0x4F] ^= 0x10; // a flipped bit in the range limits
    write_file("BAD.BIN", binary_text(damaged));
    ProgramResult r = edit({"--edit", "BAD.BIN", "FIXED.TXT"});
    EXPECT_EQ(r.out, "7Fh: was BEh, now CEh, checksum\n"
                     "only the checksum was recomputed: a checksum fixed this way blesses whatever "
                     "byte was damaged, so check the other bytes (-d) before writing the file\n"
                     "FIXED.TXT block 0: good\n");
    EXPECT_EQ(r.status, 0);
    // The damaged byte is expected to stay as it was; nothing but byte 127 differs between IN and
    // OUT.
    damaged[127] = 0xCE;
    EXPECT_EQ(file_bytes("FIXED.TXT"), damaged);
    r = edit({"--edit", "QUILL.TXT", "SAME.BIN"});
    EXPECT_EQ(r.out, "no byte changed: the checksums held\nSAME.BIN block 0: good\n");
    EXPECT_EQ(read("SAME.BIN"), binary_text(quill)) << "a text file made binary";
}

TEST_F(Edit, TheHeaderIsRestored)
{
    Bytes headerless = quill;
    // The header is 00h, six times FFh and 00h. Its bytes add up to 1530, or 250 modulo 256, so
    // zeroing them upsets the checksum as well.
    std::fill(headerless.begin(), headerless.begin() + 8, 0);
    write_file("NOHEAD.TXT", hex_text(headerless));
    ProgramResult r = edit({"--edit", "NOHEAD.TXT", "ONLYSUM.TXT"});
    // A right checksum alone is not enough: without --set header the zeros stay, and the verdict
    // still names the header.
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), "ONLYSUM.TXT block 0: damaged (header)\n");
    r = edit({"-d", "--edit", "NOHEAD.TXT", "HEAD.BIN", "--set", "header"});
    EXPECT_EQ(r.status, 0);
    // Offsets 00h and 07h are not listed, as zero is already their right value. No checksum change
    // is expected either: with the six FFh back, the sum is that of quill again and the stored
    // byte 127 fits.
    EXPECT_EQ(r.out.substr(0, r.out.find("  EDID version")),
              "01h: was 00h, now FFh, header\n02h: was 00h, now FFh, header\n03h: was 00h, now FFh, header\n"
              "04h: was 00h, now FFh, header\n05h: was 00h, now FFh, header\n06h: was 00h, now FFh, header\n"
              "HEAD.BIN block 0: good\n  header ok\n  checksum ok\n")
        << "the checksum held for the whole header";
    EXPECT_EQ(file_bytes("HEAD.BIN"), quill);
    read_back("HEAD.BIN");
}

TEST_F(Edit, ExtensionsZeroDropsTheExtensionBlock)
{
    Bytes both = quill;
    both[126] = 1;
    both = with_checksum(both);
    const Bytes extension = sample_extension();
    both.insert(both.end(), extension.begin(), extension.end());
    write_file("BOTH.BIN", binary_text(both));
    ProgramResult r = edit({"--edit", "BOTH.BIN", "KEPT.BIN", "--set", "serial=99"});
    // The listed byte changes come before the verdicts and are skipped by starting at the first
    // "block 0"; what follows is the end of that verdict and the whole of the next.
    EXPECT_EQ(r.out.substr(r.out.find("block 0")), "block 0: good\nKEPT.BIN block 1: good\n");
    EXPECT_EQ(file_bytes("KEPT.BIN").size(), 256u) << "the extension block is kept";
    r = edit({"--edit", "BOTH.BIN", "BASE.BIN", "--set", "extensions=0"});
    // Byte 7Eh falls by one, so the checksum has to rise by one; the mask covers FFh, which wraps
    // to 00h. hex_text() of a single byte is cut to its two digits.
    EXPECT_EQ(r.out, "7Eh: was 01h, now 00h, extension block count\n"
                     "7Fh: was " +
                         hex_text(Bytes{both[127]}).substr(0, 2) + "h, now " +
                         hex_text(Bytes{(both[127] + 1) & 0xFF}).substr(0, 2) +
                         "h, checksum\n"
                         "the extension block was dropped: BASE.BIN holds the base block alone\n"
                         "BASE.BIN block 0: good\n");
    EXPECT_EQ(r.status, 0);
    const Bytes base = file_bytes("BASE.BIN");
    ASSERT_EQ(base.size(), 128u);
    EXPECT_EQ(read_back("BASE.BIN").at("extensions"), "0");
}

// The message counts the blocks dropped; one keeps the singular.
TEST_F(Edit, ExtensionsZeroCountsTheBlocksItDrops)
{
    const std::pair<int, std::string> cases[] = {
        {1, "the extension block was dropped"},
        {2, "2 extension blocks were dropped"},
        {3, "3 extension blocks were dropped"},
    };
    for (const auto &[count, dropped] : cases) {
        Bytes all = quill;
        all[126] = count;
        all = with_checksum(all);
        // Kept because the old checksum is the starting point of the expected text. With a count
        // of 2, byte 7Eh loses two and the new checksum is sum + 2, modulo 256.
        const int sum = all[127];
        for (int k = 0; k < count; ++k) {
            const Bytes extension = sample_extension(k);
            all.insert(all.end(), extension.begin(), extension.end());
        }
        const std::string in = "ALL" + std::to_string(count) + ".BIN";
        const std::string out = "BASE" + std::to_string(count) + ".TXT";
        write_file(in, binary_text(all));
        const ProgramResult r = edit({"--edit", in, out, "--set", "extensions=0"});
        EXPECT_EQ(r.out, "7Eh: was 0" + std::to_string(count) +
                             "h, now 00h, extension block count\n"
                             "7Fh: was " +
                             hex_text(Bytes{sum}).substr(0, 2) + "h, now " +
                             hex_text(Bytes{(sum + count) & 0xFF}).substr(0, 2) + "h, checksum\n" + dropped +
                             ": " + out + " holds the base block alone\n" + out + " block 0: good\n");
        EXPECT_EQ(r.status, 0);
        // The expected base is made here from the IN bytes, so the file is checked apart from the
        // message.
        Bytes base(all.begin(), all.begin() + 128);
        base[126] = 0;
        EXPECT_EQ(file_bytes(out), with_checksum(base));
    }
}

// A descriptor text goes into its own descriptor, else into an unused one
// (tag 10h); a block with neither refuses it.
TEST_F(Edit, ADescriptorTextTakesAnUnusedDescriptor)
{
    Bytes no_name = quill;
    // Descriptor 3 starts at byte 90 and its tag is the fourth byte, 90 + 3 = 93.
    no_name[93] = 0x10; // descriptor 3, FCh, made unused (its text stays)
    write_file("NONAME.TXT", hex_text(with_checksum(no_name)));
    ProgramResult r = edit({"--edit", "NONAME.TXT", "NAMED.TXT", "--set", "name=Quill"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_back("NAMED.TXT").at("name"), "Quill");
    // The pattern starts descriptors 2 to 4 with F8h, 76h and F4h. A descriptor with a tag starts
    // with 00h, so these count as timings and none can be taken for the text.
    Bytes full = sample_edid(); // descriptors hold a counting pattern
    full[126] = 0;
    write_file("FULL.TXT", hex_text(with_checksum(full)));
    // serial=1 is valid, yet no file appears: one refused option stops the whole edit.
    r = edit({"--edit", "FULL.TXT", "NEVER.TXT", "--set", "serial=1", "--set", "serial-text=X1"});
    EXPECT_EQ(r.out, "Error in --set serial-text=X1 - the block has no serial text descriptor (FFh) and "
                     "no unused one (10h) in descriptors 2 to 4 to take\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(exists("NEVER.TXT"));
}

TEST_F(Edit, BadValuesAreRefusedBeforeAnythingIsWritten)
{
    // Each pair holds the options and the message after "Error in --set ", which repeats the
    // option as typed, except that a tab is shown as \t. Where two options are given, the second
    // is the one refused: a repeated field is an error even when both values are valid, and a good
    // first option does not hide a bad second.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"serial=4294967296"}, "serial=4294967296 - serial takes a decimal number from 0 to 4294967295"},
        {{"serial=-1"}, "serial=-1 - serial takes a decimal number from 0 to 4294967295"},
        {{"serial=0x10"}, "serial=0x10 - serial takes a decimal number from 0 to 4294967295"},
        {{"serial="}, "serial= - serial takes a decimal number from 0 to 4294967295"},
        {{"serial"}, "serial - serial takes a decimal number from 0 to 4294967295"},
        // A field with no '=' and value, or a value and no field.
        {{"name"}, "name - " + text_rule("name")},
        {{"serial-text"}, "serial-text - " + text_rule("serial-text")},
        {{"vendor"}, "vendor - vendor takes three letters A to Z"},
        {{"product"}, "product - product takes a decimal number from 0 to 65535"},
        {{"week"}, "week - " + week_rule},
        {{"year"}, "year - " + year_rule},
        {{"extensions"}, "extensions - extensions takes 0 only (the extension blocks are dropped)"},
        {{"extensions="}, "extensions= - extensions takes 0 only (the extension blocks are dropped)"},
        {{"header="}, "header= - header takes no value"},
        {{"=x"},
         "=x - unknown field: the fields are header, serial, serial-text, name, "
         "vendor, product, week, year, extensions, timing, modeline and size"},
        {{"="},
         "= - unknown field: the fields are header, serial, serial-text, name, "
         "vendor, product, week, year, extensions, timing, modeline and size"},
        {{"name =x"},
         "name =x - unknown field: the fields are header, serial, serial-text, name, "
         "vendor, product, week, year, extensions, timing, modeline and size"},
        {{"product=65536"}, "product=65536 - product takes a decimal number from 0 to 65535"},
        {{"name=ABCDEFGHIJKLMN"}, "name=ABCDEFGHIJKLMN - " + text_rule("name")},
        {{"name="}, "name= - " + text_rule("name")},
        {{"name=caf\xc3\xa9"}, "name=caf\xc3\xa9 - " + text_rule("name")},
        {{"serial-text=a\tb"}, "serial-text=a\\tb - " + text_rule("serial-text")},
        {{"vendor=abc"}, "vendor=abc - vendor takes three letters A to Z"},
        {{"vendor=AB"}, "vendor=AB - vendor takes three letters A to Z"},
        {{"vendor=AB1"}, "vendor=AB1 - vendor takes three letters A to Z"},
        {{"week=55"}, "week=55 - " + week_rule},
        {{"year=1989"}, "year=1989 - " + year_rule},
        {{"year=2246"}, "year=2246 - " + year_rule},
        {{"extensions=1"}, "extensions=1 - extensions takes 0 only (the extension blocks are dropped)"},
        {{"header=1"}, "header=1 - header takes no value"},
        {{"colour=1"},
         "colour=1 - unknown field: the fields are header, serial, serial-text, name, "
         "vendor, product, week, year, extensions, timing, modeline and size"},
        {{"Serial=1"},
         "Serial=1 - unknown field: the fields are header, serial, serial-text, name, "
         "vendor, product, week, year, extensions, timing, modeline and size"},
        {{"serial=1", "serial=2"}, "serial=2 - the field is set twice"},
        {{"serial=1", "year=1"}, "year=1 - " + year_rule},
    };
    for (const auto &[sets, message] : cases) {
        // The same OUT name serves for each case, which works only while no case creates it.
        std::vector<std::string> args = {"--edit", "QUILL.TXT", "OUT.TXT"};
        for (const std::string &set : sets) {
            args.push_back("--set");
            args.push_back(set);
        }
        const ProgramResult r = edit(args);
        EXPECT_EQ(r.out, "Error in --set " + message + "\n") << sets.back();
        EXPECT_EQ(r.status, 1) << sets.back();
        EXPECT_FALSE(exists("OUT.TXT")) << sets.back();
    }
}

// Each field at and beyond its limits, on an EDID 1.4 block, an EDID 1.3
// one and one with an extension block: an edit either makes an OUT that
// edid-decode --check finds nothing more wrong with than with its IN, or
// refuses with one line naming the field and what it takes, writing nothing.
TEST_F(Edit, AtEachLimitOutConformsAsInDidOrTheValueIsRefused)
{
    Bytes old = quill;
    old[19] = 3;   // EDID 1.3
    old[0x52] = 0; // its range limits as 1.3 has them (default GTF)
    write_file("OLD.TXT", hex_text(with_checksum(old)));
    Bytes both = quill;
    both[126] = 1;
    both = with_checksum(both);
    const Bytes extension = sample_extension();
    both.insert(both.end(), extension.begin(), extension.end());
    write_file("BOTH.BIN", binary_text(both));

    // Taken from the build's limit, so the cases move with it instead of failing in a later year.
    const std::string latest = std::to_string(latest_year);
    const std::string beyond = std::to_string(latest_year + 1);
    const std::string accepted;
    struct Case {
        const char *in;
        std::vector<std::string> sets;
        std::string refusal; // empty: OUT is made
    };
    // Limits stand beside their neighbours: 13 characters and 14, weeks 54 and 55, and the
    // characters '@' and '[', which come directly before A and after Z. An option with a blank is
    // quoted in the message, which makes a trailing blank visible. 2245 still fits the year byte
    // and is refused for being later than latest_year.
    const Case cases[] = {
        {"QUILL.TXT", {"name=A"}, accepted},
        {"QUILL.TXT", {"name= A"}, accepted},
        {"QUILL.TXT", {"name=ABCDEFGHIJKLM"}, accepted},
        {"QUILL.TXT", {"name=ABCDEFGHIJKL "}, "'name=ABCDEFGHIJKL ' - " + text_rule("name")},
        {"QUILL.TXT", {"name=ABCDEFGHIJKLMN"}, "name=ABCDEFGHIJKLMN - " + text_rule("name")},
        {"QUILL.TXT", {"name="}, "name= - " + text_rule("name")},
        {"QUILL.TXT", {"name= "}, "'name= ' - " + text_rule("name")},
        {"QUILL.TXT", {"name=   "}, "'name=   ' - " + text_rule("name")},
        {"QUILL.TXT", {"name=A "}, "'name=A ' - " + text_rule("name")},
        {"QUILL.TXT", {"serial-text=X"}, accepted},
        {"QUILL.TXT", {"serial-text= X1"}, accepted},
        {"QUILL.TXT", {"serial-text=0123456789012"}, accepted},
        {"QUILL.TXT", {"serial-text=01234567890123"}, "serial-text=01234567890123 - " + text_rule("serial-text")},
        {"QUILL.TXT", {"serial-text="}, "serial-text= - " + text_rule("serial-text")},
        {"QUILL.TXT", {"serial-text= "}, "'serial-text= ' - " + text_rule("serial-text")},
        {"QUILL.TXT", {"serial-text=X1 "}, "'serial-text=X1 ' - " + text_rule("serial-text")},
        {"QUILL.TXT", {"year=1990"}, accepted},
        {"QUILL.TXT", {"year=" + latest}, accepted},
        {"QUILL.TXT", {"year=1989"}, "year=1989 - " + year_rule},
        {"QUILL.TXT", {"year=" + beyond}, "year=" + beyond + " - " + year_rule},
        {"QUILL.TXT", {"year=2245"}, "year=2245 - " + year_rule},
        {"QUILL.TXT", {"week=255", "year=" + latest}, accepted},
        {"QUILL.TXT", {"week=0"}, accepted},
        {"QUILL.TXT", {"week=1"}, accepted},
        {"QUILL.TXT", {"week=53"}, accepted},
        {"QUILL.TXT", {"week=54"}, accepted},
        {"QUILL.TXT", {"week=255"}, accepted},
        {"QUILL.TXT", {"week=55"}, "week=55 - " + week_rule},
        {"QUILL.TXT", {"week=254"}, "week=254 - " + week_rule},
        {"OLD.TXT", {"week=0"}, accepted},
        {"OLD.TXT", {"week=53"}, accepted},
        {"OLD.TXT", {"year=" + latest}, accepted},
        {"OLD.TXT", {"name=ABCDEFGHIJKLM"}, accepted},
        {"OLD.TXT", {"week=54"}, "week=54 - week 54 is EDID 1.4's, and this block is not 1.4"},
        {"OLD.TXT", {"week=255"}, "week=255 - week 255 (a model year) is EDID 1.4's, and this block is not 1.4"},
        {"QUILL.TXT", {"vendor=AAA"}, accepted},
        {"QUILL.TXT", {"vendor=ZZZ"}, accepted},
        {"QUILL.TXT", {"vendor=A@A"}, "vendor=A@A - vendor takes three letters A to Z"},
        {"QUILL.TXT", {"vendor=AZ["}, "vendor=AZ[ - vendor takes three letters A to Z"},
        {"QUILL.TXT", {"vendor=AAAA"}, "vendor=AAAA - vendor takes three letters A to Z"},
        {"QUILL.TXT", {"product=0"}, accepted},
        {"QUILL.TXT", {"product=65535"}, accepted},
        {"QUILL.TXT", {"product=65536"}, "product=65536 - product takes a decimal number from 0 to 65535"},
        {"QUILL.TXT", {"serial=0"}, accepted},
        {"QUILL.TXT", {"serial=4294967295"}, accepted},
        {"QUILL.TXT",
         {"serial=4294967296"},
         "serial=4294967296 - serial takes a decimal number from 0 to 4294967295"},
        {"QUILL.TXT", {"header"}, accepted},
        {"QUILL.TXT", {"extensions=0"}, accepted},
        {"BOTH.BIN", {"extensions=0"}, accepted},
        {"BOTH.BIN", {"serial=1", "name=ABCDEFGHIJKLM", "year=" + latest}, accepted},
        {"BOTH.BIN",
         {"extensions=1"},
         "extensions=1 - extensions takes 0 only (the extension blocks are dropped)"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A new name for each case, since accepted cases leave a file behind that a later edit
        // would refuse to replace.
        const std::string out = "LIMIT" + std::to_string(n++) + ".TXT";
        std::vector<std::string> args = {"--edit", c.in, out};
        for (const std::string &set : c.sets)
            args.insert(args.end(), {"--set", set});
        const std::string name = std::string(c.in) + " --set " + c.sets.back();
        const ProgramResult r = edit(args);
        if (!c.refusal.empty()) {
            EXPECT_EQ(r.out, "Error in --set " + c.refusal + "\n") << name;
            EXPECT_EQ(r.status, 1) << name;
            EXPECT_FALSE(exists(out)) << name;
            continue;
        }
        EXPECT_EQ(r.status, 0) << name << ": " << r.out;
        // IN is judged too, so that a finding it has already is not held against the edit. A
        // finding that disappears is fine as well; only one that is new in OUT fails.
        const std::set<std::string> before = edid_decode_check_findings(dir + "/" + c.in);
        const std::set<std::string> after = edid_decode_check_findings(dir + "/" + out);
        for (const std::string &finding : after)
            EXPECT_EQ(before.count(finding), 1u) << name << ": OUT has " << finding;
    }
    // With no findings for these two, the comparison above means that their OUT files have none
    // either. BOTH.BIN is not held to that.
    EXPECT_EQ(edid_decode_check_findings(dir + "/QUILL.TXT"), std::set<std::string>{});
    EXPECT_EQ(edid_decode_check_findings(dir + "/OLD.TXT"), std::set<std::string>{});
}

TEST_F(Edit, AWeekOf255IsEdid14s)
{
    Bytes old = quill;
    // Only the revision and the checksum differ from quill, which takes week=255 in the tests
    // above, so the refusal can come only from the version.
    old[19] = 3;
    write_file("OLD.TXT", hex_text(with_checksum(old)));
    const ProgramResult r = edit({"--edit", "OLD.TXT", "OUT.TXT", "--set", "week=255"});
    EXPECT_EQ(r.out,
              "Error in --set week=255 - week 255 (a model year) is EDID 1.4's, and this block is not 1.4\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(exists("OUT.TXT"));
}

// OUT is never replaced, IN included; an IN that cannot be used is refused
// as -c refuses it.
TEST_F(Edit, AnOutThatExistsOrAnInThatCannotBeReadIsRefused)
{
    write_file("TAKEN.TXT", "keep me");
    // hex_text() writes three characters a byte, two digits and a separator, so 300 characters are
    // 100 bytes, the number the message gives.
    write_file("SHORT.TXT", hex_text(quill).substr(0, 3 * 100));
    // The second case gives the same file as IN and OUT; it is refused by the rule for an existing
    // OUT, with the same message.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--edit", "QUILL.TXT", "TAKEN.TXT"},
         "Error saving to filename TAKEN.TXT - it exists already, and --edit never replaces a file\n"},
        {{"--edit", "QUILL.TXT", "QUILL.TXT", "--set", "serial=1"},
         "Error saving to filename QUILL.TXT - it exists already, and --edit never replaces a file\n"},
        {{"--edit", "MISSING.TXT", "OUT.TXT"}, "Error opening filename MISSING.TXT\n"},
        {{"--edit", "SHORT.TXT", "OUT.TXT"},
         "Error reading filename SHORT.TXT - only 100 of 128 EDID bytes found\n"},
        {{"--edit", "QUILL.TXT", "NOSUCH/OUT.TXT"}, ""},
    };
    for (const auto &[args, message] : cases) {
        const ProgramResult r = edit(args);
        // For a case without a message only the status and the absence of OUT are checked.
        if (!message.empty()) {
            EXPECT_EQ(r.out, message) << args[2];
        }
        EXPECT_EQ(r.status, 1) << args[1] << " " << args[2];
        EXPECT_FALSE(exists("OUT.TXT"));
    }
    // A message alone would not show that the files were left as they were, so their contents are
    // compared.
    EXPECT_EQ(read("TAKEN.TXT"), "keep me");
    EXPECT_EQ(file_bytes("QUILL.TXT"), quill);
}

TEST_F(Edit, TheHelpListsTheNewOptions)
{
    const ProgramResult r = edit({"--help"});
    // The line break and two blanks before each option tie the match to the start of a help line,
    // so a mention within another text does not count.
    for (const char *option : {"\n  -d ", "\n  --edit IN OUT ", "\n  --set FIELD=VALUE "})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    EXPECT_NE(r.out.find("\n       ddcedid-sim [-d] --edit IN OUT [--set FIELD=VALUE]...\n"),
              std::string::npos);
}

// Sixteen --set words at most: more cannot be an edit, as each field may be
// set once.
TEST_F(Edit, SeventeenSetsAreRefusedAsACommandLine)
{
    std::vector<std::string> args = {"-q", "--edit", "QUILL.TXT", "OUT.TXT"};
    // All 17 name the same field, which would be refused as set twice, but the expected message is
    // about the number: the count is checked before the fields.
    for (int i = 0; i < 17; ++i) {
        args.push_back("--set");
        args.push_back("serial=" + std::to_string(i));
    }
    const ProgramResult r = edit(args);
    EXPECT_EQ(r.out, "option --set given more than 16 times\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(exists("OUT.TXT"));
}

// OUT then goes through -c and -f like any file.
TEST_F(Edit, OutUpdatesTheDisplay)
{
    // The display starts with the bytes TWIN.BIN is made from, so the two differ in the low serial
    // byte, 03h to 04h, and in the checksum, BEh to BDh.
    output(0)["eeprom"] = hex_text(quill);
    ASSERT_EQ(edit({"--edit", "QUILL.TXT", "TWIN.BIN", "--set", "serial=66052"}).status, 0);
    const ProgramResult r = run({"-q", "-d", "-f", "TWIN.BIN"});
    // Output before the update is skipped; in the list "device" is the value before the update and
    // "file" the new one.
    EXPECT_EQ(r.out.substr(r.out.find("Update")), "Update successful\n"
                                                  "0Ch: device 03h, file 04h, serial number\n"
                                                  "7Fh: device BEh, file BDh, checksum\n");
    // eeprom() reads the saved display file, so this checks the bytes written and not just the
    // message.
    EXPECT_EQ(eeprom(0), file_bytes("TWIN.BIN"));
}

} // namespace
