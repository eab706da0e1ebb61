/*
 * Builds EDID blocks for the tests and runs the simulator on a display kept as JSON in a scratch
 * folder. The member display is the state to set up; run() and spawn() write it to display.json
 * before the program starts, and run() then reads the file back, so changes carry over from one
 * run to the next. eeprom(), display_text() and saved_display() look at the file itself, not at
 * the member. SetUp() has to come first, as the folder's paths are built on dir.
 */
#include "display_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "scratch_dir.h"

namespace fs = std::filesystem;

Bytes sample_edid(int variant)
{
    Bytes b(128, 0);
    std::copy(edid_header_bytes.begin(), edid_header_bytes.end(), b.begin());
    b[8] = 0x6B; // manufacturer "ZQX"-like letters, compressed ASCII
    b[9] = 0x38;
    b[10] = 0x21;
    b[11] = 0x43;
    // Lowest byte of the serial number; a variant from 0 to 239 keeps it within one byte.
    b[12] = 0x10 + variant;
    b[16] = 12;   // week
    b[17] = 0x22; // year 2024
    b[18] = 0x01;
    b[19] = 0x04; // EDID 1.4
    b[20] = 0xA5;
    b[21] = 53;
    b[22] = 30;
    b[23] = 0x78;
    b[24] = 0x3A;
    for (std::size_t i = 38; i < 54; ++i)
        b[i] = 0x01;
    // The four descriptors get a counting pattern. Byte 72, where the second starts, is 72 * 7 =
    // 504, so F8h with variant 0: not the 00h a text descriptor starts with.
    for (std::size_t i = 54; i < 126; ++i)
        b[i] = (static_cast<int>(i) * 7 + variant) & 0xFF;
    b[126] = 0; // no extension block follows
    return with_checksum(b);
}

Bytes with_checksum(Bytes b)
{
    int sum = 0;
    // Byte 127 is left out of the sum, so a block that already has a checksum can be passed again
    // after an edit.
    for (int i = 0; i < 127; ++i)
        sum += b[static_cast<size_t>(i)];
    // A sum of 300 leaves 44 and gives 212. The outer modulo is for a sum such as 512, where 256 -
    // 0 would not fit a byte.
    b[127] = (256 - sum % 256) % 256;
    return b;
}

Bytes sample_extension(int variant)
{
    Bytes b(128, 0);
    b[0] = 0x02; // CTA-861 extension tag
    b[1] = 0x03; // revision 3
    b[2] = 0x04; // no data blocks, no detailed timings
    b[3] = 0x00;
    for (std::size_t i = 4; i < 127; ++i)
        b[i] = (static_cast<int>(i) * 5 + 3 * variant) & 0xFF;
    return with_checksum(b);
}

Bytes sample_edid_with_extension(int variant)
{
    Bytes edid = sample_edid(variant);
    edid[126] = 1;
    // Byte 126 counts in the sum, so the checksum made by sample_edid() no longer holds.
    edid = with_checksum(edid);
    const Bytes extension = sample_extension(variant);
    edid.insert(edid.end(), extension.begin(), extension.end());
    return edid;
}

std::string binary_text(const Bytes &entries)
{
    std::string text;
    for (const int value : entries)
        text += static_cast<char>(value & 0xFF);
    return text;
}

void DisplayRun::SetUp()
{
    dir = make_scratch_dir("e2e");
    // A fatal failure here keeps the test body from running without a folder.
    ASSERT_NE(dir, "");
    display = {{"clock", "virtual"}, {"call_log", "calls.txt"}};
    output(0)["eeprom"] = hex_text(sample_edid());
}

void DisplayRun::TearDown()
{
    if (!HasFailure())
        fs::remove_all(dir);
    else
        std::fprintf(stderr, "kept %s\n", dir.c_str());
}

// The reference holds until another port is added or run() replaces display. On the first call
// outputs is null, which iterates as empty and becomes an array at push_back.
nlohmann::json &DisplayRun::output(int port)
{
    for (nlohmann::json &entry : display["outputs"]) {
        if (entry["port"] == port)
            return entry;
    }
    display["outputs"].push_back({{"port", port}});
    return display["outputs"].back();
}

ProgramResult DisplayRun::run(const std::vector<std::string> &args)
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program opens it.
    std::ofstream(dir + "/display.json") << display.dump(2);
    ProgramRun program{DDCEDID_SIM_PATH, args, {{"DDCEDID_DISPLAY", dir + "/display.json"}}, dir};
    const ProgramResult result = run_program(program);
    // The next run starts from what this one left on the display.
    display = saved_display();
    return result;
}

// display is not reloaded here, as the child may still be running; saved_display() gives the
// file's state once it has ended.
pid_t DisplayRun::spawn(const std::vector<std::string> &args, int out_fd, int err_fd, int child_closes)
{
    std::ofstream(dir + "/display.json") << display.dump(2);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (out_fd >= 0)
        dup2(out_fd, STDOUT_FILENO);
    else
        close(STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    if (child_closes >= 0)
        close(child_closes);
    // _exit() rather than exit(): the child must not flush copied buffers or run the test
    // program's exit handlers.
    if (chdir(dir.c_str()) != 0)
        _exit(127);
    setenv("DDCEDID_DISPLAY", (dir + "/display.json").c_str(), 1);
    std::vector<char *> argv{const_cast<char *>(DDCEDID_SIM_PATH)};
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(DDCEDID_SIM_PATH, argv.data());
    _exit(127);
}

std::string DisplayRun::write_file(const std::string &name, const std::string &content)
{
    std::ofstream(dir + "/" + name, std::ios::binary) << content;
    return name;
}

std::string DisplayRun::read_file(const std::string &name) const
{
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string DisplayRun::display_text()
{
    std::ifstream in(dir + "/display.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string DisplayRun::written_display_text() const
{
    return display.dump(2);
}

nlohmann::json DisplayRun::saved_display()
{
    std::ifstream in(dir + "/display.json");
    return nlohmann::json::parse(in);
}

Bytes DisplayRun::eeprom(int port)
{
    const nlohmann::json saved = saved_display();
    for (const nlohmann::json &entry : saved["outputs"]) {
        if (entry["port"] == port) {
            std::istringstream in(entry["eeprom"].get<std::string>());
            Bytes bytes;
            std::string token;
            while (in >> token)
                bytes.push_back(std::stoi(token, nullptr, 16));
            return bytes;
        }
    }
    return {};
}

std::vector<std::string> DisplayRun::call_log()
{
    std::ifstream in(dir + "/calls.txt");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

unsigned total_wait_ms(const std::vector<std::string> &log)
{
    unsigned total = 0;
    for (const std::string &line : log) {
        // Only a line that starts with the word counts: "wait 40" adds 40.
        if (line.rfind("wait ", 0) == 0)
            total += static_cast<unsigned>(std::stoul(line.substr(5)));
    }
    return total;
}

int call_count(const std::vector<std::string> &log)
{
    int count = 0;
    for (const std::string &line : log)
        count += line.rfind("call ", 0) == 0 ? 1 : 0;
    return count;
}

Bytes sample_file(const std::string &name)
{
    std::ifstream in(std::string(DDCEDID_SAMPLES_DIR) + "/" + name);
    Bytes bytes;
    std::string token;
    while (in >> token)
        bytes.push_back(std::stoi(token, nullptr, 16));
    return bytes;
}
