// Reading display descriptions: the defaults, and one clear fault for every
// kind of bad file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <string>

#include "display_loader.h"
#include "eeprom_text.h"
#include "platform.h"
#include "scratch_dir.h"
#include "virtual_display.h"

namespace {

// Both members are null: the tests that call platform_begin are about the display description
// alone.
const PlatformRunFiles no_files{nullptr, nullptr};

// Gives back only the fault text, where an empty string means the description was accepted. What
// was loaded is dropped, so a test that looks at values calls parse_display_description itself.
// "/displays" is the folder that relative paths are joined to.
std::string fault_of(const std::string &json)
{
    LoadedDisplay loaded;
    return parse_display_description(json, "/displays", loaded);
}

// Each byte is followed by a blank, so last becomes a word of its own: bytes_text(127, "G0") gives
// 128 words with the bad one at index 127. With last left out the text ends in a blank, which must
// not count as another byte.
std::string bytes_text(int count, const std::string &last = "")
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "5A ";
    return text + last;
}

// The whole fault text is compared, so the path to the field, the range and the wording are all
// fixed here. A change to any message in the loader has to be made in this table too.
TEST(DisplayLoader, EveryBadFieldIsNamedWithItsFault)
{
    struct Case {
        std::string json;
        std::string fault;
    };
    const std::string u32 = "must be an integer from 0 to 4294967295";
    const std::string sizes = "not 128, 256 or a multiple of 256 up to 32768";
    // Limits are tried just past their edge, such as 256 for a byte and 4294967296 for 32 bits.
    // 384 bytes is a multiple of 128 but not of 256, so it is refused. An output without a port
    // takes its place in the list, which is why {} followed by port 0 is a clash. The range of an
    // offset follows the part: 0 to 127 for 128 bytes, and 0 to 255 when no eeprom is given.
    const Case cases[] = {
        {"[1, 2]", "must hold a JSON object"},
        {R"({"colour": "blue"})", "colour: unknown field"},
        {R"({"clock": "sundial"})", R"(clock: unknown clock "sundial" (real or virtual))"},
        {R"({"clock": 1})", "clock: must be a string"},
        {R"({"clock": null})", "clock: must be a string"},
        {R"({"call_us": -1})", "call_us: " + u32},
        {R"({"call_us": 2.5})", "call_us: " + u32},
        {R"({"call_us": "10"})", "call_us: " + u32},
        {R"({"call_us": 4294967296})", "call_us: " + u32},
        {R"({"fail_call": -3})", "fail_call: must be an integer from 0 to 18446744073709551615"},
        {R"({"begin_control_fails": "yes"})", "begin_control_fails: must be true or false"},
        {R"({"call_log": 7})", "call_log: must be a string"},
        {R"({"trace": ""})", "trace: must name a file"},
        {R"({"call_log": "a.txt", "trace": "./a.txt"})", "trace: names the same file as call_log"},
        {R"({"capabilities": []})", "capabilities: must be an object"},
        {R"({"capabilities": {"bl": 256}})", "capabilities.bl: must be an integer from 0 to 255"},
        {R"({"capabilities": {"dx": 65536}})", "capabilities.dx: must be an integer from 0 to 65535"},
        {R"({"capabilities": {"keep_dx": 1}})", "capabilities.keep_dx: must be true or false"},
        {R"({"capabilities": {"fail": "no"}})", "capabilities.fail: must be true or false"},
        {R"({"capabilities": {"colour": 1}})", "capabilities.colour: unknown field"},
        {R"({"sda_stuck_low": true})", "sda_stuck_low: unknown field"},
        {R"({"outputs": {}})", "outputs: must be a list"},
        {R"({"outputs": [5]})", "outputs[0]: must be an object"},
        {R"({"outputs": [{"port": -1}]})", "outputs[0].port: must be an integer from 0 to 65535"},
        {R"({"outputs": [{"port": 65536}]})", "outputs[0].port: must be an integer from 0 to 65535"},
        {R"({"outputs": [{"port": 1}, {"port": 1}]})", "outputs[1].port: port 1 is listed twice"},
        {R"({"outputs": [{}, {"port": 0}]})", "outputs[1].port: port 0 is listed twice"},
        {R"({"outputs": [{"eeprom": 5}]})", "outputs[0].eeprom: must be a string"},
        {R"({"outputs": [{"eeprom": "00 11"}]})", "outputs[0].eeprom: holds 2 bytes, " + sizes},
        {R"({"outputs": [{"eeprom": ""}]})", "outputs[0].eeprom: holds 0 bytes, " + sizes},
        {R"({"outputs": [{"eeprom": ")" + bytes_text(129) + R"("}]})",
         "outputs[0].eeprom: holds 129 bytes, " + sizes},
        {R"({"outputs": [{"eeprom": ")" + bytes_text(384) + R"("}]})",
         "outputs[0].eeprom: holds 384 bytes, " + sizes},
        {R"({"outputs": [{"eeprom": ")" + bytes_text(513) + R"("}]})",
         "outputs[0].eeprom: holds 513 bytes, " + sizes},
        {R"({"outputs": [{"eeprom": ")" + bytes_text(32768 + 256) + R"("}]})",
         "outputs[0].eeprom: holds 33024 bytes, " + sizes},
        {R"({"outputs": [{"eeprom": ")" + bytes_text(127, "G0") + R"("}]})",
         R"(outputs[0].eeprom: byte 127 is "G0", not two hexadecimal digits)"},
        {R"({"outputs": [{"eeprom": "0 FF"}]})",
         R"(outputs[0].eeprom: byte 0 is "0", not two hexadecimal digits)"},
        {R"({"outputs": [{"eeprom": "00 0x1"}]})",
         R"(outputs[0].eeprom: byte 1 is "0x1", not two hexadecimal digits)"},
        {R"({"outputs": [{"eeprom": "00,FF"}]})",
         R"(outputs[0].eeprom: byte 0 is "00,FF", not two hexadecimal digits)"},
        {R"({"outputs": [{"absent": "no"}]})", "outputs[0].absent: must be true or false"},
        {R"({"outputs": [{"write_protect": 0}]})", "outputs[0].write_protect: must be true or false"},
        {R"({"outputs": [{"sda_stuck_low": []}]})", "outputs[0].sda_stuck_low: must be true or false"},
        {R"({"outputs": [{"write_cycle_ms": -5}]})", "outputs[0].write_cycle_ms: " + u32},
        {R"({"outputs": [{"write_protect_from": 256}]})",
         "outputs[0].write_protect_from: must be an integer from 0 to 255"},
        {R"({"outputs": [{"eeprom": ")" + bytes_text(128) + R"(", "write_protect_from": 256}]})",
         "outputs[0].write_protect_from: must be an integer from 0 to 255"},
        {R"({"outputs": [{"eeprom": ")" + bytes_text(512) + R"(", "write_protect_from": 512}]})",
         "outputs[0].write_protect_from: must be an integer from 0 to 511"},
        {R"({"outputs": [{"unsteady_byte": 256}]})",
         "outputs[0].unsteady_byte: must be an integer from 0 to 255"},
        {R"({"outputs": [{"eeprom": ")" + bytes_text(128) + R"(", "unsteady_byte": 128}]})",
         "outputs[0].unsteady_byte: must be an integer from 0 to 127"},
        {R"({"outputs": [{"eeprom": ")" + bytes_text(1024) + R"(", "unsteady_byte": 1024}]})",
         "outputs[0].unsteady_byte: must be an integer from 0 to 1023"},
        {R"({"outputs": [{"unsteady_byte": true}]})",
         "outputs[0].unsteady_byte: must be an integer from 0 to 255"},
        {R"({"outputs": [{}, {"prot": 1}]})", "outputs[1].prot: unknown field"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the description
    // is printed to tell which one it was.
    for (const Case &c : cases)
        EXPECT_EQ(fault_of(c.json), c.fault) << c.json;
}

// The parser would keep the last of two values under one name; the first
// would be lost without a word, and dropped from the file by the next save.
TEST(DisplayLoader, ANameGivenTwiceInOneObjectIsRefusedWhereverItIs)
{
    struct Case {
        std::string json;
        std::string fault;
    };
    // A repeated name is reported ahead of other faults: the output with two ports also has an
    // empty eeprom, yet "given twice" is what comes back. Comments are searched as well, although
    // their content is otherwise free, and the path counts list places from 0, as in comment[2].b.
    // An empty name leaves the path ending in a dot. Names are compared with their case, so
    // "Clock" is unknown and not a second "clock".
    const Case cases[] = {
        {R"({"clock": "virtual", "clock": "real"})", "clock: given twice"},
        {R"({"fail_call": 0, "outputs": [], "fail_call": 0})", "fail_call: given twice"},
        {R"({"capabilities": {"bl": 15, "bl": 15}})", "capabilities.bl: given twice"},
        {R"({"outputs": [{"port": 0}, {"port": 1, "eeprom": "", "port": 2}]})", "outputs[1].port: given twice"},
        {R"({"comment": [1, [2, {"a": 1}], {"b": {}, "b": 0}]})", "comment[2].b: given twice"},
        {R"({"comment": {"": 1, "": 2}})", "comment.: given twice"},
        {R"({"comment": {"x": 1}, "comment": 2})", "comment: given twice"},
        {R"({"comment": [{"\u001b": 1, "\u001b": 1}]})", R"(comment[0].\x1b: given twice)"},
        {R"({"clock": "virtual", "Clock": "virtual"})", "Clock: unknown field"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fault_of(c.json), c.fault) << c.json;
    // A name may come back in a sibling object or in an object nested under the same name; only a
    // repeat within one object is a fault.
    const char *accepted[] = {
        R"({"comment": {"a": 1, "b": 1}, "outputs": [{"port": 0}, {"port": 1}]})",
        R"({"comment": [{"a": 1}, {"a": 1}, {"a": {"a": 1}}]})",
    };
    for (const char *json : accepted)
        EXPECT_EQ(fault_of(json), "") << json;
}

TEST(DisplayLoader, TextThatIsNotJsonSaysWhereItBroke)
{
    // Column 21 is the closing brace after the comma, counted from 1. The text after "not JSON: "
    // is the JSON parser's own, so a parser that words its errors differently changes this
    // expectation.
    EXPECT_EQ(fault_of(R"({"clock": "virtual",})"),
              "not JSON: parse error at line 1, column 21: syntax error while parsing object key - "
              "unexpected '}'; expected string literal");
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message and leaves the rest open. Empty text is a fault, unlike the empty object "{}".
    EXPECT_EQ(fault_of("").rfind("not JSON: parse error at line 1, column 1: ", 0), 0u) << fault_of("");
}

TEST(DisplayLoader, AFaultIsOneLineWhateverTheNamesAndValuesItShows)
{
    struct Case {
        std::string json;
        std::string fault;
    };
    const Case cases[] = {
        {R"({"clock": "a\nb"})", R"(clock: unknown clock "a\nb" (real or virtual))"},
        {R"({"\u001b[2J\r": 1})", R"(\x1b[2J\r: unknown field)"},
        {R"({"outputs": [{"\n": 1}]})", R"(outputs[0].\n: unknown field)"},
        {R"({"outputs": [{"eeprom": "00\u0085"}]})",
         R"(outputs[0].eeprom: byte 0 is "00\u0085", not two hexadecimal digits)"},
        {"{\"clock\": \"a\nb\"}",
         "not JSON: parse error at line 2, column 0: syntax error while parsing value - "
         "invalid string: control character U+000A (LF) must be escaped to \\u000A or \\n; "
         "last read: '\"a<U+000A>'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fault_of(c.json), c.fault) << c.json;
}

// Nesting as deep as a description can go, in a comment that is kept.
std::string nested_comment(int levels)
{
    // The outer object is itself one level, so 64 levels means 63 brackets inside it.
    return R"({"comment": )" + std::string(static_cast<std::size_t>(levels - 1), '[') +
           std::string(static_cast<std::size_t>(levels - 1), ']') + "}";
}

TEST(DisplayLoader, NestingAndSizeAreBounded)
{
    const std::string deep = "nested deeper than 64 levels";
    EXPECT_EQ(fault_of(nested_comment(64)), "");
    EXPECT_EQ(fault_of(nested_comment(65)), deep);
    // These brackets are never closed, yet the depth is the fault named and not the broken syntax.
    // The next case does the same inside a comment.
    EXPECT_EQ(fault_of(std::string(100000, '[')), deep);
    EXPECT_EQ(fault_of(R"({"comment": [)" + std::string(100000, '[') + R"({"a": 1}]})"), deep);

    // The wrapper around the padding is subtracted, so the first description is exactly
    // display_max_bytes long and is accepted. The second has one more blank inside the string and
    // is one byte too large.
    const std::string padding(display_max_bytes - std::string(R"({"comment": ""})").size(), ' ');
    EXPECT_EQ(fault_of(R"({"comment": ")" + padding + R"("})"), "");
    EXPECT_EQ(fault_of(R"({"comment": ")" + padding + R"( "})"), "larger than 4 MiB");
}

// Fixes every default that "{}" leaves in place. A description that lists outputs gets erased
// parts instead of the built-in EDIDs, and outputs_listed tells the two apart.
TEST(DisplayLoader, AnEmptyDescriptionIsTheBuiltInDisplay)
{
    LoadedDisplay loaded;
    ASSERT_EQ(parse_display_description("{}", "/displays", loaded), "");
    const DisplayConfig &config = loaded.config;
    EXPECT_EQ(config.clock, SimClock::Kind::real);
    EXPECT_EQ(config.call_us, 10u);
    EXPECT_EQ(config.call_log_path, "");
    EXPECT_EQ(config.trace_path, "");
    EXPECT_FALSE(config.capabilities.fail);
    EXPECT_EQ(config.capabilities.bl, 0x0F);
    // The default dx is the highest port, here 1 for ports 0 and 1.
    EXPECT_EQ(config.capabilities.dx, 1);
    EXPECT_FALSE(config.capabilities.keep_dx);
    EXPECT_FALSE(config.begin_control_fails);
    EXPECT_EQ(config.fail_call, 0u);
    EXPECT_FALSE(loaded.outputs_listed);
    ASSERT_EQ(config.outputs.size(), 2u);
    EXPECT_EQ(config.outputs[0].port, 0);
    EXPECT_EQ(config.outputs[1].port, 1);
    // This form of std::equal takes its length from the built-in EDID, so the part must hold at
    // least that many bytes.
    EXPECT_TRUE(std::equal(builtin_edid(0).begin(), builtin_edid(0).end(), config.outputs[0].eeprom.begin()));
    EXPECT_TRUE(std::equal(builtin_edid(1).begin(), builtin_edid(1).end(), config.outputs[1].eeprom.begin()));
}

// Most values differ from the defaults, such as call_us 0 against 10, bl 7 against 15 and
// write_cycle_ms 0 against 5, so a field that was skipped would show. The comments are a string, a
// number and a list, at three places where one is allowed.
TEST(DisplayLoader, FieldsAreReadAsGiven)
{
    std::string image;
    // The doubled backslash leaves a JSON escape in the text, which the parser turns into a line
    // feed or a tab. The image starts with a line feed, has one before every 16th byte, a tab
    // before every other 4th and a blank elsewhere. Even places hold "Cd" and odd ones "ab", so
    // both letter cases are read.
    for (int i = 0; i < 128; ++i)
        image += (i % 16 == 0 ? "\\n" : i % 4 == 0 ? "\\t" : " ") + std::string(i % 2 != 0 ? "ab" : "Cd");
    LoadedDisplay loaded;
    const std::string json = R"({"comment": "a note", "clock": "virtual", "call_us": 0,
        "call_log": "logs/calls.txt", "trace": "/tmp/bus.vcd",
        "capabilities": {"comment": 1, "fail": true, "bl": 7, "dx": 300, "keep_dx": true},
        "begin_control_fails": true, "fail_call": 18446744073709551615,
        "outputs": [{"comment": [], "port": 65535, "eeprom": ")" +
                             image + R"(", "absent": true,
                     "write_protect": true, "sda_stuck_low": true, "write_cycle_ms": 0}]})";
    ASSERT_EQ(parse_display_description(json, "/displays/here", loaded), "");
    const DisplayConfig &config = loaded.config;
    EXPECT_EQ(config.clock, SimClock::Kind::simulated);
    EXPECT_EQ(config.call_us, 0u);
    // A relative path is joined to the description's folder, while the absolute trace path below
    // stays as given. Parsing only works out the paths; opening the files comes later.
    EXPECT_EQ(config.call_log_path, "/displays/here/logs/calls.txt");
    EXPECT_EQ(config.trace_path, "/tmp/bus.vcd");
    EXPECT_TRUE(config.capabilities.fail);
    EXPECT_EQ(config.capabilities.bl, 7);
    EXPECT_EQ(config.capabilities.dx, 300);
    EXPECT_TRUE(config.capabilities.keep_dx);
    EXPECT_TRUE(config.begin_control_fails);
    // This is the largest 64-bit value, which a signed integer or a double could not carry
    // exactly.
    EXPECT_EQ(config.fail_call, 18446744073709551615u);
    ASSERT_EQ(config.outputs.size(), 1u);
    const OutputConfig &output = config.outputs[0];
    EXPECT_EQ(output.port, 65535);
    ASSERT_EQ(output.eeprom.size(), 128u);
    EXPECT_EQ(output.eeprom[0], 0xCD);
    EXPECT_EQ(output.eeprom[1], 0xAB);
    EXPECT_TRUE(output.absent);
    EXPECT_TRUE(output.write_protect);
    EXPECT_TRUE(output.sda_stuck_low);
    EXPECT_EQ(output.write_cycle_ms, 0u);
}

TEST(DisplayLoader, OutputsDefaultTheirPortToTheirPlaceAndHoldAnErasedPart)
{
    LoadedDisplay loaded;
    ASSERT_EQ(parse_display_description(R"({"outputs": [{}, {"port": 5}, {}]})", ".", loaded), "");
    ASSERT_EQ(loaded.config.outputs.size(), 3u);
    EXPECT_EQ(loaded.config.outputs[0].port, 0);
    EXPECT_EQ(loaded.config.outputs[1].port, 5);
    // The third output takes its place in the list, 2, and does not count on from the 5 before it.
    EXPECT_EQ(loaded.config.outputs[2].port, 2);
    EXPECT_EQ(loaded.config.outputs[2].eeprom, std::vector<std::uint8_t>(256, 0xFF));
    // Three outputs with ports 0, 5 and 2 give 5: the highest port, neither the number of outputs
    // nor the last one's port.
    EXPECT_EQ(loaded.config.capabilities.dx, 5);
    EXPECT_EQ(loaded.config.outputs[0].write_cycle_ms, 5u);
}

// A part larger than 256 bytes comes in whole segments; its last offset
// bounds the offsets an output gives.
TEST(DisplayLoader, EepromsOfWholeSegmentsAreTakenWithOffsetsUpToTheirLastByte)
{
    struct Case {
        int size;
        unsigned last_offset;
    };
    // 768 is three segments, which shows that a size need not be a power of two; 32768 is the
    // largest size taken.
    const Case cases[] = {{128, 127}, {256, 255}, {512, 511}, {768, 767}, {32768, 32767}};
    for (const Case &c : cases) {
        const std::string offset = std::to_string(c.last_offset);
        LoadedDisplay loaded;
        // ASSERT stops at the first size refused, because the checks below read what this call
        // loaded.
        ASSERT_EQ(parse_display_description(R"({"outputs": [{"eeprom": ")" + bytes_text(c.size) +
                                                R"(", "write_protect_from": )" + offset +
                                                R"(, "unsteady_byte": )" + offset + "}]}",
                                            ".", loaded),
                  "")
            << c.size;
        const OutputConfig &output = loaded.config.outputs.at(0);
        EXPECT_EQ(output.eeprom, std::vector<std::uint8_t>(static_cast<std::size_t>(c.size), 0x5A));
        EXPECT_EQ(output.write_protect_from, c.last_offset);
        EXPECT_EQ(output.unsteady_byte, c.last_offset);
    }
    LoadedDisplay loaded;
    ASSERT_EQ(parse_display_description(R"({"outputs": [{}]})", ".", loaded), "");
    // Fields left out hold no_offset and not 0, since 0 is an offset a description may give.
    EXPECT_EQ(loaded.config.outputs[0].write_protect_from, no_offset) << "nothing protected";
    EXPECT_EQ(loaded.config.outputs[0].unsteady_byte, no_offset) << "no unsteady byte";
}

// 0x0F keeps its leading zero, and no blank follows the last byte.
TEST(EepromText, FormatsAsUpperCaseBytesBetweenSingleBlanks)
{
    const std::vector<std::uint8_t> bytes = {0x00, 0xAB, 0x0F};
    EXPECT_EQ(format_eeprom_text(bytes), "00 AB 0F");
}

// platform_begin prints the fault with the file's name, on standard error.
class PlatformBegin : public ::testing::Test {
protected:
    // The environment variable and the virtual display belong to the whole process, so both are
    // cleared here, or the next test would start with this one's description.
    void TearDown() override
    {
        unsetenv("DDCEDID_DISPLAY");
        virtual_display::reset();
    }

    // Runs platform_begin on the file and returns all it wrote to standard error. The capture is
    // ended before the status is checked, and EXPECT lets the text be returned even when the
    // status is wrong.
    static std::string begin_fails_with(const std::string &path)
    {
        // The last argument makes setenv replace a value already there, since a test calls this
        // several times.
        setenv("DDCEDID_DISPLAY", path.c_str(), 1);
        ::testing::internal::CaptureStderr();
        const int status = platform_begin(&no_files);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(status, 0) << path;
        return err;
    }

    // A description in the test's own folder, where its lock file goes too.
    std::string write_description(const std::string &name, const std::string &text) const
    {
        dir.write(name, text);
        // The full path goes back to the caller, which needs it for the variable and to build the
        // expected message.
        return dir.file(name);
    }

    ScratchDir dir{"display"};
};

TEST_F(PlatformBegin, ABadFileGivesOneLineNamingTheFileAndTheFault)
{
    EXPECT_EQ(
        begin_fails_with("/nonexistent/display.json"),
        "ddcedid-sim: display file /nonexistent/display.json: cannot read it: No such file or directory\n");
    // A folder can be opened, so this fault comes from reading it, where the first one comes from
    // a name that does not exist.
    EXPECT_EQ(begin_fails_with("/tmp"), "ddcedid-sim: display file /tmp: cannot read it: Is a directory\n");
    const std::string bad_port = write_description("port.json", R"({"outputs": [{"port": "one"}]})");
    EXPECT_EQ(begin_fails_with(bad_port), "ddcedid-sim: display file " + bad_port +
                                              ": outputs[0].port: must be an integer from 0 to 65535\n");
    // The description itself is valid; the fault appears only when the log is opened, so fault_of
    // would not show it.
    const std::string bad_log = write_description("log.json", R"({"call_log": "/nonexistent/calls.txt"})");
    EXPECT_EQ(begin_fails_with(bad_log),
              "ddcedid-sim: display file " + bad_log +
                  ": call_log: cannot write /nonexistent/calls.txt: No such file or directory\n");
}

TEST_F(PlatformBegin, NoVariableOrAnEmptyOneGivesTheBuiltInDisplay)
{
    unsetenv("DDCEDID_DISPLAY");
    EXPECT_EQ(platform_begin(&no_files), 0);
    EXPECT_TRUE(virtual_display::eeprom(1).has_value());
    // An empty value counts as unset and is not taken for a file with an empty name.
    setenv("DDCEDID_DISPLAY", "", 1);
    EXPECT_EQ(platform_begin(&no_files), 0);
    const auto vga = virtual_display::eeprom(0);
    ASSERT_TRUE(vga.has_value());
    // With both ends given, std::equal compares the lengths too, so the part on port 0 must be the
    // built-in EDID and nothing more.
    EXPECT_TRUE(std::equal(vga->begin(), vga->end(), builtin_edid(0).begin(), builtin_edid(0).end()));
}

} // namespace
