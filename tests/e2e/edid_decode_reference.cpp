/*
 * Turns the printed output of two programs, edid-decode and ddcedid, into maps with the same keys
 * and wording, so that a test can compare them with one ==. Both readers go line by line and
 * remember which block they are in, since a checksum line reads the same in either block.
 * edid_decode_facts() runs the tool twice, plainly for the values and with --check for damage, and
 * then rewrites what the two programs word differently. ddcedid_facts() only reads text it is
 * given. edid_decode_check_findings() stands apart and collects complaints instead of values.
 */
#include "edid_decode_reference.h"

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>

#include "program_runner.h"

namespace {

std::string two_decimals(double value)
{
    char text[32];
    // One fixed precision makes 108.000 and 108 the same text, 108.00.
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string upper_hex(const std::string &hex)
{
    std::string up = hex;
    for (char &c : up)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return up;
}

// The lines of the base block's section of edid-decode's output.
void read_base_line(const std::string &line, Facts *facts)
{
    std::smatch m;
    // has() searches anywhere in the line and leaves its groups in m, so each branch reads those
    // of the pattern that has just matched.
    const auto has = [&](const char *pattern) { return std::regex_search(line, m, std::regex(pattern)); };
    // A value that takes more than one form goes to one key: week and year, year alone and model
    // year are all "made". The refresh rate is rounded to whole hertz and the clock printed with
    // two decimals, so 59.94 Hz and 148.5 MHz become "60 Hz, 148.50 MHz".
    if (has("EDID Structure Version & Revision: (\\S+)"))
        (*facts)["version"] = m[1];
    else if (has("Manufacturer: (\\S+)"))
        (*facts)["manufacturer"] = m[1];
    else if (has("^    Model: (\\d+)"))
        (*facts)["product"] = m[1];
    else if (has("^    Serial Number: (\\d+)"))
        (*facts)["serial"] = m[1];
    else if (has("Made in: week (\\d+) of (\\d+)"))
        (*facts)["made"] = "week " + m[1].str() + " of " + m[2].str();
    else if (has("Made in: (\\d+)"))
        (*facts)["made"] = m[1];
    else if (has("Model year: (\\d+)"))
        (*facts)["made"] = "model year " + m[1].str();
    else if (has("Display Product Name: '(.*)'"))
        (*facts)["name"] = m[1];
    else if (has("Display Product Serial Number: '(.*)'"))
        (*facts)["serial text"] = m[1];
    else if (has("Maximum image size: (\\d+ cm x \\d+ cm)"))
        (*facts)["size"] = m[1];
    else if (has("Aspect ratio: (\\d+\\.\\d\\d \\((landscape|portrait)\\))"))
        (*facts)["size"] = "aspect ratio " + m[1].str();
    else if (has("Image size is variable"))
        (*facts)["size"] = "not given";
    else if (has("DTD 1: +(\\d+x\\d+)(i?) +([0-9.]+) Hz.* ([0-9.]+) MHz"))
        (*facts)["timing"] = m[1].str() + (m[2] == "i" ? " interlaced" : "") + " at " +
                             std::to_string(std::lround(std::stod(m[3]))) + " Hz, " +
                             two_decimals(std::stod(m[4])) + " MHz";
    else if (has("Extension blocks: (\\d+)"))
        (*facts)["extensions"] = m[1];
}

std::string checksum_fact(const std::string &line)
{
    std::smatch m;
    // A bad checksum's line carries the right value: "should be 0xbe" becomes "should be BEh", and
    // a line without it counts as ok.
    if (std::regex_search(line, m, std::regex("should be 0x([0-9a-f]{2})")))
        return "should be " + upper_hex(m[1]) + "h";
    return "ok";
}

} // namespace

Facts edid_decode_facts(const std::string &path)
{
    const ProgramResult r = run_program({EDID_DECODE_PATH, {path}, {}, ""});
    Facts facts;
    // Fields edid-decode leaves out when they are zero.
    facts["serial"] = "0";
    facts["extensions"] = "0";
    std::istringstream in(r.out + r.err);
    std::string line;
    // Before the first block heading the number is -1, and base field lines are passed over.
    int block = -1;
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.rfind("No EDID header found", 0) == 0)
            facts["no header"] = "yes";
        // "Block 1, CTA-861 Extension Block:" gives 1 and "CTA-861 Extension Block"; the revision
        // is added when its own line comes.
        if (std::regex_search(line, m, std::regex("^Block (\\d+), (.*):$"))) {
            block = std::stoi(m[1]);
            if (block == 1)
                facts["block 1"] = m[2];
        } else if (line.rfind("Checksum: ", 0) == 0) {
            facts[block == 0 ? "checksum" : "block 1 checksum"] = checksum_fact(line);
        } else if (block == 0) {
            read_base_line(line, &facts);
        } else if (block == 1 && std::regex_search(line, m, std::regex("^  Revision: (\\d+)"))) {
            facts["block 1"] += " revision " + m[1].str();
        }
    }
    // A damaged field, in one form: edid-decode shows a text up to its first
    // byte that is not printable and a letter code outside 1 to 26 as the
    // character 40h above it, and fails the EDID for each.
    const ProgramResult checked = run_program({EDID_DECODE_PATH, {"--check", path}, {}, ""});
    const std::string all = checked.out + checked.err;
    for (const auto &[label, fact] : {std::pair<std::string, std::string>{"Display Product Name", "name"},
                                      {"Display Product Serial Number", "serial text"}}) {
        if (all.find(label + ": Non-printable character.") == std::string::npos)
            continue;
        // The length of the text shown serves as the position, so three characters give "byte 3".
        // It is taken before the fact is erased, because the damaged entry has to stand in place
        // of the plain one.
        facts[fact + " damaged"] = "byte " + std::to_string(facts[fact].size());
        facts.erase(fact);
    }
    if (all.find("Manufacturer name field contains garbage.") != std::string::npos) {
        const std::string letters = facts["manufacturer"];
        // Only the first bad letter is reported: "@QX" gives letter 1, code 40h - 40h = 0.
        for (std::size_t i = 0; i < letters.size(); ++i) {
            if (letters[i] < 'A' || letters[i] > 'Z') {
                facts["manufacturer damaged"] = "letter " + std::to_string(i + 1) + " code " +
                                                std::to_string(letters[i] - 0x40);
                break;
            }
        }
        facts.erase("manufacturer");
    }
    // "CTA-861 Extension Block revision 3" as ddcedid names it.
    const std::string cta = "CTA-861 Extension Block";
    // count() comes first because [] would add an empty "block 1" to an EDID without one, and the
    // maps would differ. "CTA-861 Extension Block revision 3" loses its middle and becomes
    // "CTA-861 revision 3".
    if (facts.count("block 1") && facts["block 1"].rfind(cta, 0) == 0)
        facts["block 1"] = "CTA-861" + facts["block 1"].substr(cta.size());
    return facts;
}

namespace {

void read_our_line(const std::string &line, bool extension, Facts *facts)
{
    std::smatch m;
    // The whole line has to match here, so "screen size not given" does not take a line that goes
    // on with an aspect ratio.
    const auto has = [&](const char *pattern) { return std::regex_match(line, m, std::regex(pattern)); };
    // The extension's lines end here, so its checksum does not overwrite that of the base block.
    if (extension) {
        if (has("  checksum ok"))
            (*facts)["block 1 checksum"] = "ok";
        else if (has("  checksum bad: .* byte 127 should be (..h)"))
            (*facts)["block 1 checksum"] = "should be " + m[1].str();
        else if (has("  (CTA-861 revision \\d+)"))
            (*facts)["block 1"] = m[1];
        return;
    }
    if (has("  EDID version (.*)"))
        (*facts)["version"] = m[1];
    else if (has("  manufacturer: letter (\\d) is code (\\d+), not A to Z"))
        (*facts)["manufacturer damaged"] = "letter " + m[1].str() + " code " + m[2].str();
    else if (has("  manufacturer (.*)"))
        (*facts)["manufacturer"] = m[1];
    else if (has("  monitor name: byte (\\d+) of 13 is not printable \\(..h\\)"))
        (*facts)["name damaged"] = "byte " + m[1].str();
    else if (has("  serial text: byte (\\d+) of 13 is not printable \\(..h\\)"))
        (*facts)["serial text damaged"] = "byte " + m[1].str();
    else if (has("  product code (.*)"))
        (*facts)["product"] = m[1];
    else if (has("  serial number (.*)"))
        (*facts)["serial"] = m[1];
    else if (has("  made in (.*)"))
        (*facts)["made"] = m[1];
    else if (has("  model year (.*)"))
        (*facts)["made"] = "model year " + m[1].str();
    else if (has("  monitor name \"(.*)\""))
        (*facts)["name"] = m[1];
    else if (has("  serial text \"(.*)\""))
        (*facts)["serial text"] = m[1];
    else if (has("  screen size (\\d+ cm x \\d+ cm)"))
        (*facts)["size"] = m[1];
    else if (has("  screen size not given, (aspect ratio .*)"))
        (*facts)["size"] = m[1];
    else if (has("  screen size not given"))
        (*facts)["size"] = "not given";
    else if (has("  preferred timing (.*)"))
        (*facts)["timing"] = m[1];
    else if (has("  extension blocks (\\d+).*"))
        (*facts)["extensions"] = m[1];
    else if (has("  checksum ok"))
        (*facts)["checksum"] = "ok";
    else if (has("  checksum bad: .* byte 127 should be (..h)"))
        (*facts)["checksum"] = "should be " + m[1].str();
    else if (has("  header bad: .*"))
        (*facts)["no header"] = "yes";
}

} // namespace

Facts ddcedid_facts(const std::string &out, const std::string &what)
{
    Facts facts;
    std::istringstream in(out);
    std::string line;
    int block = -1;
    while (std::getline(in, line)) {
        // A verdict line opens a block, indented lines belong to it, and an unindented line of
        // another kind closes it. Indented text under another file's verdict is therefore left
        // out.
        if (line.rfind(what + " block 0: ", 0) == 0)
            block = 0;
        else if (line.rfind(what + " block 1: ", 0) == 0)
            block = 1;
        else if (line.rfind("  ", 0) != 0)
            block = -1;
        else if (block >= 0)
            read_our_line(line, block == 1, &facts);
    }
    return facts;
}

std::set<std::string> edid_decode_check_findings(const std::string &path)
{
    const ProgramResult r = run_program({EDID_DECODE_PATH, {"--check", path}, {}, ""});
    std::set<std::string> findings;
    std::istringstream in(r.out + r.err);
    std::string line;
    std::string kind;  // "failure" or "warning" inside their lists
    std::string block; // the block the findings below are about
    while (std::getline(in, line)) {
        if (line == "Failures:" || line == "Warnings:") {
            kind = line == "Failures:" ? "failure" : "warning";
            block.clear();
        } else if (line.rfind("EDID conformity: ", 0) == 0) {
            // A verdict other than PASS with nothing collected is kept as a finding itself, so
            // that an empty set is not returned for it.
            if (line != "EDID conformity: PASS" && findings.empty())
                findings.insert(line);
            kind.clear();
        } else if (!kind.empty() && line.rfind("  ", 0) == 0) {
            // The line lacks its block, which was printed above it, so kind and block are put in
            // front; the same complaint about two blocks stays two entries.
            findings.insert(kind + ": " + block + " " + line.substr(2));
        } else if (!kind.empty() && !line.empty()) {
            block = line;
        }
    }
    return findings;
}
