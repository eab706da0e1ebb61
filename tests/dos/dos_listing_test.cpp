// -l on DOS: only the serial control services know the outputs, so each one
// the capability query reports is opened, its block read and the channel
// closed in turn, and listed with the summary the other systems print. With
// VDISPLAY holding a block on each of two outputs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "dos_suite.h"

namespace {

const Bytes first = edid_block(0);
const Bytes second = edid_block(1);

DosCase two_outputs(DosCase c)
{
    c.before = "VDISPLAY ONE.TXT TWO.TXT > " + c.name + ".V2\r\n";
    return c;
}

const std::vector<DosCase> listing = {
    two_outputs({"LIST", first, "-l", {"-l"}}),
    two_outputs({"LISTQ", first, "-q -l", {"-q", "-l"}}),
};

void write_listing_files(const DosSession &session)
{
    session.write_file("ONE.TXT", hex_text(first) + "\r\n");
    session.write_file("TWO.TXT", hex_text(second) + "\r\n");
}

class DosListing : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(listing, write_listing_files); }

    static std::string expected_listing();
};

// What ddcedid-sim -l prints for the same two blocks, with the names DOS
// gives its outputs.
std::string DosListing::expected_listing()
{
    const std::string path = session->dir() + "/two.json";
    const nlohmann::json display = {
        {"clock", "virtual"},
        {"outputs", {{{"port", 0}, {"eeprom", hex_text(first)}}, {{"port", 1}, {"eeprom", hex_text(second)}}}}};
    std::ofstream(path) << display.dump(2);
    std::string out =
        run_program(
            {DDCEDID_SIM_PATH, std::vector<std::string>{"-l"}, {{"DDCEDID_DISPLAY", path}}, session->dir()})
            .out;
    for (std::size_t at = out.find("virtual-"); at != std::string::npos; at = out.find("virtual-", at))
        out.replace(at, 8, "output-");
    return out;
}

TEST_F(DosListing, EachOutputIsReadAndListedInTurn)
{
    const std::string expected = expected_listing();
    ASSERT_NE(expected.find("-m 1: output-1 port-1 connected"), std::string::npos) << expected;
    for (const DosCase &c : listing) {
        const DosOutcome o = session->outcome(c);
        bool all_crlf = false;
        EXPECT_EQ(from_dos_text(o.out, &all_crlf), expected) << c.name;
        EXPECT_TRUE(all_crlf) << c.name;
        EXPECT_EQ(o.status, 0) << c.name;
        EXPECT_EQ(o.eeprom, first) << c.name << ": reads only";
    }
    EXPECT_EQ(session->read_file("LIST.V2"),
              "VDISPLAY: output 0 holds ONE.TXT\r\nVDISPLAY: output 1 holds TWO.TXT\r\n");
}

} // namespace
