// The memory a DOS program needs, in DOSBox: DOSTEST M gives each program a
// block of exactly its need, and of one paragraph less. DOSBox starts every
// .COM with SP=FFFEh whatever its block, so the start-up itself must keep
// the stack inside the block: one paragraph short, each program refuses
// with `Not enough memory` and ERRORLEVEL 1 before it does anything; at its
// need it runs, VDISPLAY staying resident and DDCEDID rewriting a block.
#include <gtest/gtest.h>

#include <map>

#include "dos_suite.h"

namespace {

const Bytes good = edid_block(0);
const Bytes rescue = headerless(good);

DosCase in_block(DosCase c, unsigned paragraphs, const std::string &program = "DDCEDID")
{
    c.memory = paragraphs;
    c.program = program;
    c.keep_errors = true;
    return c;
}

const unsigned ddcedid_need = com_sizes_of("DDCEDID").need;
const unsigned vdisplay_need = com_sizes_of("VDISPLAY").need;

// VDISPLAY first: the one loaded at its need is the display of the runs
// after it.
const std::vector<DosCase> memory_runs = {
    in_block({"VLESS", {}, "GOOD.TXT", {}}, vdisplay_need - 1, "VDISPLAY"),
    in_block({"VNEED", {}, "RESCUE.TXT", {}}, vdisplay_need, "VDISPLAY"),
    in_block({"DLESS", rescue, "-f GOOD.TXT", {"-f", "GOOD.TXT"}}, ddcedid_need - 1),
    in_block({"DNEED", rescue, "-f GOOD.TXT", {"-f", "GOOD.TXT"}}, ddcedid_need),
};

void write_memory_files(const DosSession &session)
{
    session.write_file("GOOD.TXT", hex_text(good) + "\r\n");
    session.write_file("RESCUE.TXT", hex_text(rescue) + "\r\n");
}

class DosMemory : public DosSuite {
protected:
    static void SetUpTestSuite()
    {
        if (ddcedid_need != 0 && vdisplay_need != 0)
            run_session(memory_runs, write_memory_files);
    }
};

TEST_F(DosMemory, OneParagraphShortOfItsNeedEachProgramRefuses)
{
    ASSERT_NE(ddcedid_need, 0u) << "no com_sizes.txt in " << DDCEDID_DOS_DIR;
    ASSERT_GE(wall_seconds, 0.0) << session->dosbox_output;
    for (const DosCase &c : {memory_runs[0], memory_runs[2]}) {
        const DosOutcome o = session->outcome(c);
        EXPECT_EQ(o.out, "Not enough memory\r\n") << c.name;
        EXPECT_EQ(o.err, "") << c.name;
        EXPECT_EQ(o.status, 1) << c.name;
    }
    EXPECT_EQ(session->outcome(memory_runs[2]).eeprom, rescue) << "nothing written";
}

TEST_F(DosMemory, AtItsNeedEachProgramRuns)
{
    ASSERT_GE(wall_seconds, 0.0) << session->dosbox_output;
    const DosOutcome resident = session->outcome(memory_runs[1]);
    EXPECT_EQ(resident.out, "VDISPLAY: output 0 holds RESCUE.TXT; resident\r\n");
    EXPECT_EQ(resident.status, 0);
    const DosCase &update = memory_runs[3];
    expect_same_as_sim(update);
    EXPECT_EQ(session->outcome(update).eeprom, good);
}

} // namespace
