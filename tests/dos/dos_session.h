// Runs DDCEDID.COM and VDISPLAY.COM in DOSBox, many cases in one session,
// and ddcedid-sim on the same EEPROM and files for comparison.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "expected_output.h"
#include "program_runner.h"

using Bytes = std::vector<int>;

struct DosCase {
    DosCase(std::string name_, Bytes eeprom_, std::string command_line_, std::vector<std::string> words_,
            bool keep_errors_ = false, std::string output_to_ = "")
        : name(std::move(name_)), eeprom(std::move(eeprom_)), command_line(std::move(command_line_)),
          words(std::move(words_)), keep_errors(keep_errors_), output_to(std::move(output_to_))
    {
    }

    std::string name;               // at most 8 letters and digits: the case's DOS file names
    Bytes eeprom;                   // output 0 before the run; empty: no virtual display at all
    std::string command_line;       // typed after DDCEDID at the DOS prompt
    std::vector<std::string> words; // the arguments the DOS start-up should make of it
    // Run through DOSTEST E, its standard error kept (COMMAND.COM cannot
    // redirect it); the command line then reaches DDCEDID unchanged.
    bool keep_errors = false;
    std::string output_to; // where standard output goes; "": NAME.OUT
    std::string before;    // batch lines before the run and after it
    std::string after;
    // Nonzero: run through DOSTEST M in a memory block of exactly this many
    // paragraphs, its standard error kept.
    unsigned memory = 0;
    // Nonzero: run through DOSTEST S, which measures the stack the program
    // uses above this image end (NAME.STK), its standard error kept.
    unsigned stack_above = 0;
    std::string program = "DDCEDID"; // or VDISPLAY (then no EEPROM)
};

struct DosOutcome {
    std::string out; // DDCEDID's standard output as written, CR LF line ends
    std::string err; // its standard error, when kept
    int status = -1; // its ERRORLEVEL, -1 when none was recorded
    Bytes eeprom;    // output 0 afterwards, as VDISPLAY /S saved it
    std::string vdisplay_messages;
};

struct SimOutcome {
    std::string out;
    int status = -1;
    Bytes eeprom;
};

class DosSession {
public:
    // A fresh scratch folder holding DDCEDID.COM, VDISPLAY.COM and the
    // tests' helper DOSTEST.COM.
    DosSession();
    // Removes the folder unless keep() was called.
    ~DosSession();
    void keep() { keep_ = true; }

    const std::string &dir() const { return dir_; }
    void write_file(const std::string &name, const std::string &content) const;

    // Runs the cases in order in one DOSBox session (the first case with an
    // EEPROM makes VDISPLAY resident); returns the session's wall time in
    // seconds, or a negative value when DOSBox failed.
    double run(const std::vector<DosCase> &cases);

    DosOutcome outcome(const DosCase &c) const;

    // ddcedid-sim with the case's words on a virtual display (virtual clock)
    // whose output 0 holds the case's EEPROM, in the same folder; with no
    // EEPROM, a display whose capability query fails.
    SimOutcome reference(const DosCase &c) const;

    std::string dosbox_output;

    // Autoexec lines run before the session's folder becomes C: (more
    // drives: "mount d FOLDER -t cdrom", "imgmount a IMAGE -t floppy").
    std::string drives;

    // A file in the session's folder as it stands ("" when there is none).
    std::string read_file(const std::string &name) const;

private:
    std::string batch_lines(const DosCase &c, int index) const;

    std::string dir_;
    bool keep_ = false;
};

// The bytes of EDID text (the tokens' values).
Bytes parse_hex(const std::string &text);

// Text with every CR LF turned into LF; false in *all_crlf when some LF had
// no CR before it or a CR stood alone.
std::string from_dos_text(const std::string &text, bool *all_crlf);
