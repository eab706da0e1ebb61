/*
 * Builds one batch file out of a list of cases, runs it in DOSBox with a scratch folder mounted as
 * C:, and reads the results back from files the batch left there. A case's files share its name as
 * their stem, so names must differ within a session: a repeated one would overwrite the earlier
 * EEPROM image before DOSBox even starts. Input files have to be written before run(), and
 * outcome() finds results only after it. reference() runs the simulator in the same folder on the
 * same EEPROM, for comparison.
 */
#include "dos_session.h"

#include "scratch_dir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "scratch_dir.h"

namespace fs = std::filesystem;

// Empty text, such as read_file() gives for a missing file, yields no bytes; a token that does not
// start as a hexadecimal number makes std::stoi throw.
Bytes parse_hex(const std::string &text)
{
    std::istringstream in(text);
    Bytes bytes;
    std::string token;
    while (in >> token)
        bytes.push_back(std::stoi(token, nullptr, 16));
    return bytes;
}

std::string from_dos_text(const std::string &text, bool *all_crlf)
{
    std::string plain;
    *all_crlf = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the CR is dropped here; its LF is copied on the next turn, which looks back at
        // text[i - 1] to find the CR. "a\r\nb\n" becomes "a\nb\n" with *all_crlf false, because of
        // the second LF.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')))
            *all_crlf = false;
        plain += text[i];
    }
    return plain;
}

DosSession::DosSession()
{
    dir_ = make_scratch_dir("dos");
    // With dir_ empty, write_file() would build paths such as /RUN.BAT, in the root folder.
    if (dir_.empty())
        std::abort();
    for (const char *program : {"DDCEDID.COM", "VDISPLAY.COM", "DOSTEST.COM"})
        fs::copy_file(fs::path(DDCEDID_DOS_DIR) / program, fs::path(dir_) / program);
}

DosSession::~DosSession()
{
    if (keep_)
        std::fprintf(stderr, "kept %s\n", dir_.c_str());
    else
        fs::remove_all(dir_);
}

void DosSession::write_file(const std::string &name, const std::string &content) const
{
    std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
}

std::string DosSession::read_file(const std::string &name) const
{
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One case in the batch file: its EEPROM put on output 0, the run with its
// output and ERRORLEVEL recorded, the EEPROM saved. DOSBox opens a line's
// redirection even when its IF fails, hence the jumps.
std::string DosSession::batch_lines(const DosCase &c, int index) const
{
    const std::string &n = c.name;
    const std::string label = ":C" + std::to_string(index);
    std::string lines;
    if (!c.eeprom.empty()) {
        write_file(n + ".IN", hex_text(c.eeprom) + "\r\n");
        lines += "VDISPLAY " + n + ".IN > " + n + ".VD\r\n";
    }
    lines += c.before;
    const std::string out = c.output_to.empty() ? n + ".OUT" : c.output_to;
    // The first setting that applies wins: stack_above, then memory, then keep_errors. DOSTEST S
    // gets its number in hexadecimal, DOSTEST M in decimal.
    if (c.stack_above != 0) {
        char end[16];
        std::snprintf(end, sizeof end, "%X", c.stack_above);
        lines += "DOSTEST S " + std::string(end) + " " + n + ".STK " + n + ".ERR " + c.program + ".COM " +
                 c.command_line + " > " + out + "\r\n";
    } else if (c.memory != 0)
        lines += "DOSTEST M " + std::to_string(c.memory) + " " + n + ".ERR " + c.program + ".COM " +
                 c.command_line + " > " + out + "\r\n";
    else if (c.keep_errors)
        lines += "DOSTEST E " + n + ".ERR " + c.program + ".COM " + c.command_line + " > " + out + "\r\n";
    else
        lines += c.program + " " + c.command_line + " > " + out + "\r\n";
    // IF ERRORLEVEL N holds for N and anything above, so 2 has to be tested before 1. For case 3
    // the label is ":C3" and substr(1) drops the colon: status 5 jumps to C3X and records X,
    // status 1 jumps to C3E, and status 0 falls through.
    lines += "IF ERRORLEVEL 2 GOTO " + label.substr(1) + "X\r\n";
    lines += "IF ERRORLEVEL 1 GOTO " + label.substr(1) + "E\r\n";
    lines += "ECHO 0> " + n + ".RC\r\nGOTO " + label.substr(1) + "S\r\n";
    lines += label + "E\r\nECHO 1> " + n + ".RC\r\nGOTO " + label.substr(1) + "S\r\n";
    lines += label + "X\r\nECHO X> " + n + ".RC\r\n";
    lines += label + "S\r\n";
    // By now the status is in NAME.RC, so these lines cannot disturb it, but the EEPROM saved
    // below shows what they did.
    lines += c.after;
    if (!c.eeprom.empty())
        lines += "VDISPLAY /S " + n + ".EE >> " + n + ".VD\r\n";
    return lines;
}

double DosSession::run(const std::vector<DosCase> &cases)
{
    std::string batch = "@ECHO OFF\r\n";
    for (std::size_t i = 0; i < cases.size(); ++i)
        batch += batch_lines(cases[i], static_cast<int>(i));
    write_file("RUN.BAT", batch);
    // A batch file started from autoexec returns only when CALLed.
    write_file("dosbox.conf", "[sdl]\nfullscreen=false\n[dosbox]\nmemsize=16\n"
                              "[cpu]\ncore=normal\ncycles=max\n"
                              "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
                              "[autoexec]\n" +
                                  drives + "mount c \"" + dir_ + "\"\nc:\ncall RUN.BAT\nexit\n");
    // The dummy SDL drivers let DOSBox run with no screen or sound device.
    const ProgramRun dosbox{DDCEDID_TIMEOUT_PATH,
                            {"600", DDCEDID_DOSBOX_PATH, "-conf", dir_ + "/dosbox.conf", "-noconsole"},
                            {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"HOME", dir_}},
                            dir_};
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult result = run_program(dosbox);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    dosbox_output = result.out + result.err;
    // Status 0 says only that the session ended normally; a case that went wrong shows in its
    // outcome().
    return result.status == 0 ? wall.count() : -1.0;
}

DosOutcome DosSession::outcome(const DosCase &c) const
{
    DosOutcome o;
    // Stays empty for a case whose output_to names another file; that one has to be fetched with
    // read_file().
    o.out = read_file(c.name + ".OUT");
    o.err = read_file(c.name + ".ERR");
    const std::string rc = read_file(c.name + ".RC");
    // No NAME.RC leaves the status at -1; the X written for an ERRORLEVEL of 2 or more becomes 99.
    if (!rc.empty())
        o.status = rc[0] == '0' ? 0 : rc[0] == '1' ? 1 : 99;
    o.eeprom = parse_hex(read_file(c.name + ".EE"));
    o.vdisplay_messages = read_file(c.name + ".VD");
    return o;
}

SimOutcome DosSession::reference(const DosCase &c) const
{
    nlohmann::json display = {{"clock", "virtual"}};
    if (c.eeprom.empty())
        display["capabilities"] = {{"fail", true}};
    else
        display["outputs"] = {{{"port", 0}, {"eeprom", hex_text(c.eeprom)}}};
    const std::string path = dir_ + "/" + c.name + ".json";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // simulator starts. Writing it anew on each call makes a repeated reference() start from the
    // case's EEPROM again.
    std::ofstream(path) << display.dump(2);
    const ProgramResult r = run_program({DDCEDID_SIM_PATH, c.words, {{"DDCEDID_DISPLAY", path}}, dir_});
    SimOutcome s{r.out, r.status, {}};
    // Read again after the run, to pick up the EEPROM as the simulator left it; a display without
    // outputs leaves s.eeprom empty.
    std::ifstream in(path);
    const nlohmann::json saved = nlohmann::json::parse(in);
    if (saved.contains("outputs"))
        s.eeprom = parse_hex(saved["outputs"][0]["eeprom"].get<std::string>());
    return s;
}
