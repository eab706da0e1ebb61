// VDISPLAY.COM with EEPROMs larger than 256 bytes (whole 256-byte segments
// behind the segment pointer, up to the 8192 bytes an output holds) and an
// unsteady byte, in DOSBox: each image loaded, read by DDCEDID as
// ddcedid-sim reads the same EEPROM, and dumped whole with /S; the files it
// cannot hold refused with one line, the image in place kept.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "dos_suite.h"

namespace {

// The block announcing `announced` extensions (all of them unless given),
// and `blocks - 1` fictional extension blocks after it, each with its
// checksum.
Bytes blocks_image(int blocks, int announced = -1)
{
    Bytes image = edid_block(2, announced < 0 ? blocks - 1 : announced);
    for (int block = 1; block < blocks; ++block) {
        Bytes extension = {0x02, 0x03, 0x04, 0x00};
        extension.resize(128, 0x00);
        for (std::size_t i = 4; i < 127; ++i)
            extension[i] = static_cast<int>(i * 3 + static_cast<std::size_t>(block) * 17) & 0xFF;
        extension = with_checksum(extension);
        image.insert(image.end(), extension.begin(), extension.end());
    }
    return image;
}

const Bytes four_blocks = blocks_image(4);
// The most an output holds; its EDID announces one extension, so that a
// read takes seconds, not minutes, in DOSBox.
const Bytes largest = blocks_image(64, 1);
const Bytes single = edid_block(3);

// Refused loads after the run: the resident EEPROM keeps the case's image,
// which the /S after them shows.
DosCase with_refused_loads(DosCase c)
{
    const std::string to = " >> " + c.name + ".VDR\r\n";
    c.after = "VDISPLAY TOOBIG.TXT" + to + "VDISPLAY ODD.TXT" + to + "VDISPLAY FOUR.TXT /U:512" + to +
              "VDISPLAY FOUR.TXT /U:1FGH" + to + "VDISPLAY /U:5 FOUR.TXT" + to +
              "VDISPLAY FOUR.TXT /U:1 /U:2" + to;
    return c;
}

// The case's image loaded again, byte 7Fh (the checksum) unsteady.
DosCase with_unsteady_checksum(DosCase c)
{
    c.before = "VDISPLAY " + c.name + ".IN /U:7FH > " + c.name + ".VDU\r\n";
    return c;
}

const std::vector<DosCase> segments = {
    with_refused_loads({"SEG4", four_blocks, "-q", {"-q"}}),
    {"SEG64", largest, "", {}},
    with_unsteady_checksum({"SEGU", single, "", {}}),
};

void write_segment_files(const DosSession &session)
{
    session.write_file("FOUR.TXT", hex_text(four_blocks) + "\r\n");
    session.write_file("TOOBIG.TXT", hex_text(blocks_image(66)) + "\r\n");
    session.write_file("ODD.TXT", hex_text(blocks_image(3)) + "\r\n");
}

class DosSegments : public DosSuite {
protected:
    static void SetUpTestSuite() { run_session(segments, write_segment_files); }

    // ddcedid-sim on the case's EEPROM with the byte at `unsteady` unsteady.
    static SimOutcome unsteady_reference(const DosCase &c, unsigned unsteady);
};

SimOutcome DosSegments::unsteady_reference(const DosCase &c, unsigned unsteady)
{
    const nlohmann::json display = {
        {"clock", "virtual"},
        {"outputs", {{{"port", 0}, {"eeprom", hex_text(c.eeprom)}, {"unsteady_byte", unsteady}}}}};
    const std::string path = session->dir() + "/" + c.name + "-unsteady.json";
    std::ofstream(path) << display.dump(2);
    const ProgramResult r = run_program(
        {DDCEDID_SIM_PATH, c.words, {{"DDCEDID_DISPLAY", path}}, session->dir()});
    return {r.out, r.status, {}};
}

TEST_F(DosSegments, ImagesOfWholeSegmentsAreReadAsOnTheVirtualDisplayAndDumpedWhole)
{
    for (const DosCase &c : {segments[0], segments[1]}) {
        expect_same_as_sim(c);
        EXPECT_EQ(session->outcome(c).eeprom, c.eeprom) << c.name << ": the dump holds every byte";
    }
    EXPECT_EQ(largest.size(), 8192u);
    EXPECT_EQ(session->read_file("SEG64.VD"), "VDISPLAY: output 0 holds SEG64.IN\r\n");
}

TEST_F(DosSegments, WhatAnOutputCannotHoldIsRefusedAndTheImageKept)
{
    EXPECT_EQ(session->read_file("SEG4.VDR"),
              "VDISPLAY: TOOBIG.TXT holds more than 8192 bytes, the most an output holds\r\n"
              "VDISPLAY: ODD.TXT does not hold 128, 256 or a multiple of 256 hexadecimal bytes\r\n"
              "VDISPLAY: /U:512 is no offset of the 512 bytes of FOUR.TXT\r\n"
              "VDISPLAY: /U:1FGH is no offset of the 512 bytes of FOUR.TXT\r\n" +
                  vdisplay_usage + vdisplay_usage);
    EXPECT_EQ(session->outcome(segments[0]).eeprom, four_blocks);
}

TEST_F(DosSegments, AnUnsteadyByteReadsAsOnTheVirtualDisplay)
{
    const DosCase &c = segments[2];
    const DosOutcome dos = session->outcome(c);
    const SimOutcome sim = unsteady_reference(c, 0x7F);
    bool all_crlf = false;
    EXPECT_EQ(from_dos_text(dos.out, &all_crlf), sim.out);
    EXPECT_TRUE(all_crlf);
    EXPECT_EQ(dos.status, sim.status);
    EXPECT_EQ(dos.eeprom, single) << "what is stored stays";
    EXPECT_EQ(session->read_file("SEGU.VDU"), "VDISPLAY: output 0 holds SEGU.IN\r\n");
}

} // namespace
