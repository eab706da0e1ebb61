// The command lines every program refuses, typed at the DOS prompt: the same
// table as the virtual display's, each refused before any serial control
// call with the same output and ERRORLEVEL 1, and the EEPROM left alone.
#include <gtest/gtest.h>

#include <cstdio>

#include "dos_suite.h"
#include "refused_command_lines.h"

namespace {

const Bytes good = edid_block(0);

std::vector<DosCase> refusal_cases()
{
    std::vector<DosCase> cases;
    for (const RefusedCommandLine &refused : refused_command_lines()) {
        char name[9];
        std::snprintf(name, sizeof name, "REFUSE%02zu", cases.size());
        std::string line;
        // An empty word is typed as "".
        for (const std::string &word : refused.args)
            line += (line.empty() ? "" : " ") + (word.empty() ? std::string("\"\"") : word);
        cases.push_back({name, good, line, refused.args});
    }
    return cases;
}

const std::vector<DosCase> refusals = refusal_cases();

void write_refusal_files(const DosSession &session)
{
    session.write_file("GOOD.TXT", hex_text(edid_block(2)) + "\r\n");
    session.write_file("OTHER.TXT", hex_text(edid_block(1)) + "\r\n");
}

class DosRefusals : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(refusals, write_refusal_files); }
};

TEST_F(DosRefusals, EveryRefusedCommandLineAsOnTheVirtualDisplay)
{
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        const DosCase &c = refusals[i];
        expect_same_as_sim(c);
        const DosOutcome o = session->outcome(c);
        EXPECT_EQ(o.status, 1) << c.command_line;
        EXPECT_EQ(o.eeprom, good) << c.command_line;
        const std::string &message = refused_command_lines()[i].message;
        EXPECT_NE(o.out.find(message.substr(0, message.find('\n')) + "\r\n"), std::string::npos)
            << c.command_line << ": " << o.out;
    }
    EXPECT_EQ(session->read_file("BACKUP.TXT"), "") << "no backup was made";
}

} // namespace
