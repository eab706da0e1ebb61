/*
 * Splits program output into lines, compares EEPROM contents with expected blocks, and applies the
 * rules that do not depend on the kind of update. judge_any_run tests the basic facts first and
 * ends with judge_bus_messages, which matches the bus errors printed against the one the failed
 * call should cause.
 */
#include "run_checks.h"

#include <algorithm>
#include <array>

namespace {

// Every message the bus operations print where a call fails.
bool is_bus_message(const std::string &line)
{
    static const std::array<std::string, 3> prefixes = {
        "failure attempting to ", "fatal error on request for capabilities", "SDA read error"};
    // rfind with position 0 can match at the very start alone, which makes it a prefix test.
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string &p) { return line.rfind(p, 0) == 0; }) ||
           line == " monitor number requested is not available" ||
           line == " incorrect read/write capabilities reported";
}

} // namespace

// A final line feed adds no empty line: "a\n\nb\n" gives "a", "" and "b". Empty text gives no
// lines, so a caller must not take back() of that result.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::string::size_type begin = 0;
    while (begin < text.size()) {
        std::string::size_type end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

bool ends_with(const std::string &text, const std::string &tail)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool starts_with(const std::string &text, const std::string &head)
{
    return text.compare(0, head.size(), head) == 0;
}

bool equals(const std::vector<std::uint8_t> &eeprom, const EdidBytes &block)
{
    // Passing both end iterators makes a difference in length compare unequal instead of reading
    // past the shorter one.
    return std::equal(block.begin(), block.end(), eeprom.begin(), eeprom.end());
}

// The byte at the offset itself may be old or new, since the failed call may come before or after
// the EEPROM took it. With offset 3, bytes 0 to 2 must be new and bytes 4 onwards old. The EEPROM
// must be at least as long as the old block.
bool written_up_to(const std::vector<std::uint8_t> &eeprom, const EdidBytes &old_block,
                   const EdidBytes &new_block, int offset)
{
    for (std::size_t i = 0; i < old_block.size(); ++i) {
        const bool as_new = eeprom[i] == new_block[i];
        const bool as_old = eeprom[i] == old_block[i];
        const int at = static_cast<int>(i);
        if ((at < offset && !as_new) || (at > offset && !as_old) || (at == offset && !as_new && !as_old))
            return false;
    }
    return true;
}

std::string judge_bus_messages(const ModelCall &failed, const std::string &out)
{
    const std::vector<std::string> lines = lines_of(out);
    std::vector<std::string> bus;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(bus), is_bus_message);
    std::string expected = failed.message;
    if (!expected.empty())
        expected.pop_back(); // its line feed
    if (expected.empty() && !bus.empty())
        return "a bus message \"" + bus.front() + "\" for a failure that prints none";
    // The message must appear exactly once, so a repeated one is a fault too. Testing the size
    // first also keeps front() off an empty list.
    if (!expected.empty() && (bus.size() != 1 || bus.front() != expected))
        return "not exactly the one bus message \"" + expected + "\"";
    return {};
}

std::string judge_any_run(const ModelCall &failed, const InProcessResult &run)
{
    // This comes first because a refused display leaves status -1, which would otherwise be
    // reported as a wrong exit status.
    if (!run.display_fault.empty())
        return "the display description was refused: " + run.display_fault;
    if (run.status != 0 && run.status != 1)
        return "exit status " + std::to_string(run.status);
    if (run.status == 0 && failed.step != RunStep::close)
        return "exit status 0 after a failed call outside the close";
    if (!run.err.empty())
        return "standard error is not empty: " + run.err;
    // The optional is tested before its size is read, and a run that passes can be compared with a
    // block byte by byte.
    if (!run.eeprom || run.eeprom->size() != 128)
        return "no 128-byte EEPROM behind port 0 after the run";
    if (run.out.empty() || run.out.back() != '\n')
        return "the output does not end with a line feed";
    return judge_bus_messages(failed, run.out);
}
