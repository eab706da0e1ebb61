/*
 * Turns JSON text into a LoadedDisplay in two passes: ParseWatch checks nesting and repeated names
 * while the parser builds the document, then read_description checks the fields and fills the
 * config. Loading from a file puts a size-bounded read in front of the same path. The readers
 * report a fault by throwing, and parse_display_description turns it into the returned line. After
 * a fault the result may be partly filled, so it counts only when the returned string is empty.
 */
#include "display_loader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <set>
#include <vector>

#include <sys/stat.h>

#include "control_escape.h"
#include "eeprom_text.h"

namespace {

using Json = nlohmann::ordered_json;

// Thrown inside the loader only, caught at its boundary.
struct Fault {
    // Not yet escaped: names and values from the description are in it as they came, and the catch
    // in parse_display_description escapes the whole line.
    std::string text;
};

// Being noreturn, it can end a reader that has no value to give, as in read_uint and read_clock.
[[noreturn]] void fail(const std::string &where, const std::string &what)
{
    throw Fault{where + ": " + what};
}

// A new field has to be added to the caller's list as well as read, or descriptions using it are
// refused. An empty `where` stands for the top object, so a fault there names just "foo" and not
// ".foo".
void check_fields(const Json &object, const std::string &where, std::initializer_list<const char *> known)
{
    for (const auto &item : object.items()) {
        const bool is_known = item.key() == "comment" ||
                              std::any_of(known.begin(), known.end(),
                                          [&](const char *name) { return item.key() == name; });
        if (!is_known)
            fail(where.empty() ? item.key() : where + "." + item.key(), "unknown field");
    }
}

bool read_bool(const Json &value, const std::string &where)
{
    if (!value.is_boolean())
        fail(where, "must be true or false");
    return value.get<bool>();
}

// The parser stores -1 as a signed number and 5.0 or an integer beyond 64 bits as floating point,
// so all of these are refused along with values above max. Callers pass the largest value of the
// target type or a smaller one, which keeps their narrowing casts lossless.
std::uint64_t read_uint(const Json &value, const std::string &where, std::uint64_t max)
{
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= max)
        return value.get<std::uint64_t>();
    fail(where, "must be an integer from 0 to " + std::to_string(max));
}

std::string read_string(const Json &value, const std::string &where)
{
    if (!value.is_string())
        fail(where, "must be a string");
    return value.get<std::string>();
}

const Json &read_object(const Json &value, const std::string &where)
{
    if (!value.is_object())
        fail(where, "must be an object");
    return value;
}

// With base /d, the name logs/../a.txt becomes /d/a.txt. Normalizing lets read_description compare
// two paths as strings; it works on the text alone and does not look at the disk.
std::string read_path(const Json &value, const std::string &where, const std::filesystem::path &base)
{
    const std::string name = read_string(value, where);
    if (name.empty())
        fail(where, "must name a file");
    const std::filesystem::path path(name);
    return (path.is_absolute() ? path : base / path).lexically_normal().string();
}

SimClock::Kind read_clock(const Json &value)
{
    const std::string name = read_string(value, "clock");
    if (name == "real")
        return SimClock::Kind::real;
    if (name == "virtual")
        return SimClock::Kind::simulated;
    fail("clock", "unknown clock \"" + name + "\" (real or virtual)");
}

constexpr std::uint64_t max_u32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();

// Fields left out keep the values already in caps. dx_given separates an explicit "dx": 0 from a
// missing one, which the caller replaces with the highest port.
void read_capabilities(const Json &value, CapabilityConfig &caps, bool &dx_given)
{
    const Json &object = read_object(value, "capabilities");
    check_fields(object, "capabilities", {"fail", "bl", "dx", "keep_dx"});
    if (object.contains("fail"))
        caps.fail = read_bool(object.at("fail"), "capabilities.fail");
    if (object.contains("bl"))
        caps.bl = static_cast<std::uint8_t>(read_uint(object.at("bl"), "capabilities.bl", 255));
    if (object.contains("dx")) {
        caps.dx = static_cast<std::uint16_t>(read_uint(object.at("dx"), "capabilities.dx", 65535));
        dx_given = true;
    }
    if (object.contains("keep_dx"))
        caps.keep_dx = read_bool(object.at("keep_dx"), "capabilities.keep_dx");
}

OutputConfig read_output(const Json &value, std::size_t index)
{
    const std::string where = "outputs[" + std::to_string(index) + "]";
    const Json &object = read_object(value, where);
    check_fields(object, where,
                 {"port", "eeprom", "absent", "write_protect", "write_protect_from", "unsteady_byte",
                  "sda_stuck_low", "write_cycle_ms"});
    OutputConfig output;
    output.port = static_cast<std::uint16_t>(
        object.contains("port") ? read_uint(object.at("port"), where + ".port", 65535) : index);
    // Has to come before the two offsets below, whose limits depend on the size of the contents.
    if (object.contains("eeprom")) {
        const std::string fault = parse_eeprom_text(read_string(object.at("eeprom"), where + ".eeprom"),
                                                    output.eeprom);
        if (!fault.empty())
            fail(where + ".eeprom", fault);
    } else {
        output.eeprom.assign(256, 0xFF);
    }
    if (object.contains("absent"))
        output.absent = read_bool(object.at("absent"), where + ".absent");
    if (object.contains("write_protect"))
        output.write_protect = read_bool(object.at("write_protect"), where + ".write_protect");
    // Offsets of the part; a 128-byte part takes 128 to 255 as well for
    // write_protect_from, which then protects nothing.
    const std::uint64_t last_offset = std::max<std::size_t>(output.eeprom.size(), 256) - 1;
    if (object.contains("write_protect_from"))
        output.write_protect_from = static_cast<unsigned>(
            read_uint(object.at("write_protect_from"), where + ".write_protect_from", last_offset));
    // Must lie inside the part, unlike write_protect_from: a 128-byte part takes 0 to 127 here.
    if (object.contains("unsteady_byte"))
        output.unsteady_byte = static_cast<unsigned>(
            read_uint(object.at("unsteady_byte"), where + ".unsteady_byte", output.eeprom.size() - 1));
    if (object.contains("sda_stuck_low"))
        output.sda_stuck_low = read_bool(object.at("sda_stuck_low"), where + ".sda_stuck_low");
    if (object.contains("write_cycle_ms"))
        output.write_cycle_ms = static_cast<std::uint32_t>(
            read_uint(object.at("write_cycle_ms"), where + ".write_cycle_ms", max_u32));
    return output;
}

std::vector<OutputConfig> read_outputs(const Json &value)
{
    if (!value.is_array())
        fail("outputs", "must be a list");
    std::vector<OutputConfig> outputs;
    for (std::size_t i = 0; i < value.size(); ++i) {
        OutputConfig output = read_output(value[i], i);
        // Compares ports after the default is applied, so an implied port can clash too: in
        // [{"port": 1}, {}] the second entry defaults to 1 and is reported as outputs[1].port.
        for (const OutputConfig &earlier : outputs) {
            if (earlier.port == output.port)
                fail("outputs[" + std::to_string(i) + "].port",
                     "port " + std::to_string(output.port) + " is listed twice");
        }
        outputs.push_back(std::move(output));
    }
    return outputs;
}

// Gives 0 for an empty list, which is then the DX value reported unless the description sets one.
std::uint16_t highest_port(const std::vector<OutputConfig> &outputs)
{
    std::uint16_t highest = 0;
    for (const OutputConfig &output : outputs)
        highest = std::max(highest, output.port);
    return highest;
}

void read_description(const Json &top, const std::filesystem::path &base, LoadedDisplay &loaded)
{
    // Thrown directly, since the top value has no place name to put in front.
    if (!top.is_object())
        throw Fault{"must hold a JSON object"};
    check_fields(top, "",
                 {"clock", "call_us", "call_log", "trace", "capabilities", "begin_control_fails", "fail_call",
                  "outputs"});
    DisplayConfig &config = loaded.config;
    // Starts from the defaults, so nothing from an earlier use of the same LoadedDisplay survives
    // in a field this description omits.
    config = DisplayConfig{};
    if (top.contains("clock"))
        config.clock = read_clock(top.at("clock"));
    if (top.contains("call_us"))
        config.call_us = static_cast<std::uint32_t>(read_uint(top.at("call_us"), "call_us", max_u32));
    if (top.contains("call_log"))
        config.call_log_path = read_path(top.at("call_log"), "call_log", base);
    if (top.contains("trace"))
        config.trace_path = read_path(top.at("trace"), "trace", base);
    // Two missing paths are both empty and must not count as the same file. Both are normalized by
    // now, so "log.txt" and "./log.txt" match.
    if (!config.trace_path.empty() && config.trace_path == config.call_log_path)
        fail("trace", "names the same file as call_log");
    bool dx_given = false;
    if (top.contains("capabilities"))
        read_capabilities(top.at("capabilities"), config.capabilities, dx_given);
    if (top.contains("begin_control_fails"))
        config.begin_control_fails = read_bool(top.at("begin_control_fails"), "begin_control_fails");
    if (top.contains("fail_call"))
        config.fail_call = read_uint(top.at("fail_call"), "fail_call", max_u64);
    // store_images needs this later: with a list it updates the entries by index, without one it
    // writes a new list.
    loaded.outputs_listed = top.contains("outputs");
    config.outputs = loaded.outputs_listed ? read_outputs(top.at("outputs")) : builtin_display_config().outputs;
    // Has to follow the outputs, as it is worked out from their ports, built-in ones included.
    if (!dx_given)
        config.capabilities.dx = highest_port(config.outputs);
}

// Watches the parse. Deeper nesting than any description needs is refused,
// so that nothing later (the checks, the save's dump) walks a deep tree; the
// top object is at depth 0. A name given twice in one object is refused
// too: the parser would keep the last value without a word, and the save
// would drop the other.
struct TooDeep {};

// The parser reports events in document order, so open_ works as a stack of the containers not yet
// closed, innermost last. The places it tracks serve the text of the "given twice" fault.
class ParseWatch {
public:
    // Returns true throughout, because false would make the parser discard the value; a refusal is
    // an exception, which also stops the parse at once.
    bool see(int depth, nlohmann::detail::parse_event_t event, const Json &parsed);

private:
    struct Level {
        bool object;
        std::string where;           // the container's place, "" for the top
        // Kept per object, so sibling or nested objects may use the same names.
        std::set<std::string> names; // an object's names so far
        std::string name;            // an object's latest name
        std::size_t items = 0;       // a list's items so far
    };

    static std::string joined(const std::string &where, const std::string &name)
    {
        return where.empty() ? name : where + "." + name;
    }

    // The place of the value that starts now.
    std::string next_place();

    std::vector<Level> open_;
};

// Not a plain query: in a list it also advances the item count, so it must be called exactly once
// for each value that starts. The third item of "outputs" gets outputs[2].
std::string ParseWatch::next_place()
{
    if (open_.empty())
        return {};
    Level &level = open_.back();
    if (level.object)
        return joined(level.where, level.name);
    return level.where + "[" + std::to_string(level.items++) + "]";
}

bool ParseWatch::see(int depth, nlohmann::detail::parse_event_t event, const Json &parsed)
{
    using Event = nlohmann::detail::parse_event_t;
    switch (event) {
    case Event::object_start:
    case Event::array_start:
        // With the limit at 64, depths 0 to 63 pass, which makes 64 containers inside one another.
        if (depth >= display_max_nesting)
            throw TooDeep{};
        // next_place() is evaluated before the push, so it still sees the enclosing container and
        // counts this one as an item of it.
        open_.push_back(Level{event == Event::object_start, next_place(), {}, {}, 0});
        break;
    case Event::key: {
        Level &level = open_.back();
        level.name = parsed.get<std::string>();
        if (!level.names.insert(level.name).second)
            fail(joined(level.where, level.name), "given twice");
        break;
    }
    // The place is dropped, but the item must be counted: in [7, {"a": 1, "a": 2}] the fault reads
    // "[1].a: given twice" because 7 was counted as item 0.
    case Event::value: next_place(); break;
    case Event::object_end:
    case Event::array_end: open_.pop_back(); break;
    }
    return true;
}

std::string too_large()
{
    return "larger than " + std::to_string(display_max_bytes >> 20) + " MiB";
}

// The library's messages start with a tag such as "[json.exception.parse_error.101] "; the text
// after the first "] " is kept, or the whole message when there is none.
std::string strip_library_tag(const char *what)
{
    const char *text = std::strstr(what, "] ");
    return text != nullptr ? std::string(text + 2) : std::string(what);
}

// Reads at most the size limit and one byte more, so that a huge file or an
// endless one (/dev/zero) is refused without being read to its end.
std::string read_bounded_file(const std::string &path, std::string &text, bool &regular)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return std::string("cannot read it: ") + std::strerror(errno);
    struct stat status {};
    // Asks the open descriptor, not the path, so the answer belongs to the file being read even if
    // the name is given to another one meanwhile.
    regular = ::fstat(::fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    char chunk[65536];
    std::size_t got = 0;
    // The caller passes text empty. At exactly 4 MiB one more byte is still requested: end of file
    // means the description fits, while a byte received makes the size exceed the limit and ends
    // the loop.
    while (text.size() <= display_max_bytes &&
           (got = std::fread(chunk, 1, std::min(sizeof chunk, display_max_bytes + 1 - text.size()), file)) > 0)
        text.append(chunk, got);
    // Saved before fclose, which may change errno.
    const int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (error != 0)
        return std::string("cannot read it: ") + std::strerror(error);
    if (text.size() > display_max_bytes)
        return too_large();
    return {};
}

} // namespace

std::string parse_display_description(std::string_view text, const std::filesystem::path &base_dir,
                                      LoadedDisplay &loaded)
{
    // Checked here as well, because text can also be passed in without going through
    // read_bounded_file.
    if (text.size() > display_max_bytes)
        return too_large();
    try {
        // Any failure of the parser is a bad file; a number no double can
        // hold (1e400) fails as something other than syntax.
        ParseWatch watch;
        // Exceptions thrown by the watch pass through the parser to the handlers below, and the
        // document is then not assigned.
        loaded.document = Json::parse(text.begin(), text.end(),
                                      [&watch](int depth, nlohmann::detail::parse_event_t event,
                                               Json &parsed) { return watch.see(depth, event, parsed); });
        read_description(loaded.document, base_dir, loaded);
    } catch (const TooDeep &) {
        return "nested deeper than " + std::to_string(display_max_nesting) + " levels";
    } catch (const Json::exception &error) {
        // The library's message can quote part of the input, control characters included.
        return escape_controls("not JSON: " + strip_library_tag(error.what()));
    } catch (const Fault &fault) {
        return escape_controls(fault.text);
    }
    return {};
}

std::string load_display_file(const std::string &path, LoadedDisplay &loaded)
{
    std::string text;
    bool regular = false;
    const std::string fault = read_bounded_file(path, text, regular);
    // A read fault leaves loaded untouched.
    if (!fault.empty())
        return fault;
    // A bare file name has no folder part, and its relative paths then start from the current
    // directory.
    std::filesystem::path base = std::filesystem::path(path).parent_path();
    if (base.empty())
        base = ".";
    const std::string parsed = parse_display_description(text, base, loaded);
    // Set whether or not the parse succeeded; parse_display_description itself leaves this flag
    // alone.
    loaded.regular_file = regular;
    return parsed;
}
