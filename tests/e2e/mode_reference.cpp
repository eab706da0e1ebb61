/*
 * Turns text printed by two command-line tools into Mode values that tests can compare field by
 * field. One path runs edid-decode and scans its output for a labelled timing and the two lines
 * under it; the other runs xcvt and passes its modeline to a parser that works from absolute
 * positions. Both end in the same units: kHz for the clock, pixels and lines for porches and sync
 * widths. A timing that is not found or not accepted comes back as a default Mode, with an empty
 * size and a zero clock.
 */
#include "mode_reference.h"

#include <cmath>
#include <regex>
#include <sstream>
#include <vector>

#include "program_runner.h"

std::ostream &operator<<(std::ostream &out, const Mode &m)
{
    return out << m.size << " " << m.khz << " kHz H " << m.h_front << "/" << m.h_sync << "/" << m.h_back
               << " " << m.h_polarity << " V " << m.v_front << "/" << m.v_sync << "/" << m.v_back << " "
               << m.v_polarity;
}

namespace {

// The three lines edid-decode prints for a timing: "LABEL  WxH  rate Hz ...
// clock MHz ...", "Hfront a Hsync b Hback c Hpol P", "Vfront ...".
Mode read_timing_lines(const std::string &text, const std::string &label)
{
    Mode mode;
    std::istringstream in(text);
    std::string line;
    std::smatch m;
    // The label goes into the pattern as it stands, so it is read as regex text. The optional "i"
    // keeps the interlace mark within the size.
    const std::regex head(label + " +(\\d+x\\d+i?) .* ([0-9.]+) MHz");
    const std::regex h("Hfront +(\\d+) Hsync +(\\d+) Hback +(\\d+) Hpol ([PN])");
    const std::regex v("Vfront +(\\d+) Vsync +(\\d+) Vback +(\\d+) Vpol ([PN])");
    while (std::getline(in, line)) {
        if (!std::regex_search(line, m, head))
            continue;
        // The matches point into line, so size and clock have to be copied out before the next
        // getline overwrites it.
        mode.size = m[1];
        mode.khz = std::lround(std::stod(m[2]) * 1000);
        // The horizontal and vertical lines are expected directly below the head line, in that
        // order. One that does not match is still consumed, and its fields keep their defaults.
        if (std::getline(in, line) && std::regex_search(line, m, h)) {
            mode.h_front = std::stoi(m[1]);
            mode.h_sync = std::stoi(m[2]);
            mode.h_back = std::stoi(m[3]);
            mode.h_polarity = m[4].str()[0];
        }
        if (std::getline(in, line) && std::regex_search(line, m, v)) {
            mode.v_front = std::stoi(m[1]);
            mode.v_sync = std::stoi(m[2]);
            mode.v_back = std::stoi(m[3]);
            mode.v_polarity = m[4].str()[0];
        }
        break;
    }
    return mode;
}

} // namespace

DecodedFile edid_decode_file(const std::string &path)
{
    const ProgramResult r = run_program({EDID_DECODE_PATH, {"--check", path}, {}, ""});
    DecodedFile file;
    file.output = r.out + r.err;
    file.dtd = read_timing_lines(r.out, "DTD 1:");
    // Conformity needs both a zero exit status and the PASS line; either alone leaves it false.
    file.conforms = r.status == 0 && r.out.find("EDID conformity: PASS") != std::string::npos;
    std::smatch m;
    if (std::regex_search(r.out, m, std::regex("Monitor ranges \\([^)]*\\): ([^\n]*)")))
        file.range_limits = m[1];
    return file;
}

Mode edid_decode_cvt(int width, int height, int fps, int rb)
{
    const std::string format = "w=" + std::to_string(width) + ",h=" + std::to_string(height) +
                               ",fps=" + std::to_string(fps) + ",rb=" + std::to_string(rb);
    const ProgramResult r = run_program({EDID_DECODE_PATH, {"--cvt", format}, {}, ""});
    return read_timing_lines(r.out, "CVT:");
}

Mode modeline_mode(const std::string &modeline)
{
    std::istringstream in(modeline);
    std::string word;
    std::vector<std::string> words;
    while (in >> word)
        words.push_back(word);
    Mode mode;
    std::vector<int> at;
    bool interlaced = false;
    bool in_name = false; // a quoted name, which may hold blanks and digits
    for (const std::string &w : words) {
        if (in_name) {
            in_name = w.back() != '"';
            continue;
        }
        if (w[0] == '"') {
            // A word that is a lone quote opens a name beginning with a blank. Its last character
            // is that same quote, so without the size test the name would count as closed at once.
            in_name = w.size() == 1 || w.back() != '"';
            continue;
        }
        std::string lower;
        for (const char c : w)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "+hsync" || lower == "-hsync")
            mode.h_polarity = lower[0] == '+' ? 'P' : 'N';
        else if (lower == "+vsync" || lower == "-vsync")
            mode.v_polarity = lower[0] == '+' ? 'P' : 'N';
        else if (lower == "interlace")
            interlaced = true;
        else if (!w.empty() && std::isdigit(static_cast<unsigned char>(w[0])) && mode.khz == 0 && at.empty())
            mode.khz = std::lround(std::stod(w) * 1000);
        else if (!w.empty() && std::isdigit(static_cast<unsigned char>(w[0])))
            at.push_back(std::stoi(w));
    }
    // Four horizontal and four vertical positions must follow the clock; any other count gives the
    // empty Mode.
    if (at.size() != 8)
        return Mode{};
    mode.size = std::to_string(at[0]) + "x" + std::to_string(at[4]) + (interlaced ? "i" : "");
    // Differences of neighbouring positions give the lengths: 1920 2008 2052 2200 yields front 88,
    // sync 44 and back 148.
    mode.h_front = at[1] - at[0];
    mode.h_sync = at[2] - at[1];
    mode.h_back = at[3] - at[2];
    // A field holds half of the frame's lines, and half a line more.
    const int d = interlaced ? 2 : 1;
    mode.v_front = (at[5] - at[4]) / d;
    mode.v_sync = (at[6] - at[5]) / d;
    // For 1080 1084 1094 1125 interlaced, front is 4 / 2 = 2, sync 10 / 2 = 5 and back 1124 / 2 -
    // 547 = 15.
    mode.v_back = (interlaced ? (at[7] - 1) / 2 - at[6] / 2 : at[7] - at[6]);
    return mode;
}

Mode xcvt_mode(int width, int height, int fps, bool reduced)
{
    std::vector<std::string> args;
    if (reduced)
        args.push_back("-r");
    for (const int n : {width, height, fps})
        args.push_back(std::to_string(n));
    const ProgramResult r = run_program({XCVT_PATH, args, {}, ""});
    std::smatch m;
    // The capture starts after the quoted name, so the clock is the first word handed on.
    if (r.status != 0 || !std::regex_search(r.out, m, std::regex("Modeline \"[^\"]*\" +([^\n]*)")))
        return Mode{};
    return modeline_mode(m[1]);
}
