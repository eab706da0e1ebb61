/*
 * Handles the parts of an edit that concern a new block and the timing. make_new_block runs before
 * any input is loaded and settles whether the edit starts from a made block or a file;
 * print_mode_notes runs after the save and tells what the user did not choose or did not get
 * exactly. Both work from the parsed changes alone.
 */
#include "run/edit_new_block.h"

#include <cstdio>
#include <cstring>

#include "edid/new_edid.h"
#include "words/printable_text.h"

namespace {

bool sets_field(const EditChange (&changes)[max_sets], int count, EditField field)
{
    for (int i = 0; i < count; ++i) {
        if (changes[i].field == field)
            return true;
    }
    return false;
}

} // namespace

int make_new_block(const char *in, const EditChange (&changes)[max_sets], int count, EdidBlocks *blocks)
{
    bool timing = false;
    // Checked for files as well as new blocks, hence ahead of the test for "new". A repeated field
    // was refused while parsing, so a second timing here comes from a different field.
    for (int i = 0; i < count; ++i) {
        if (!edit_sets_timing(changes[i].field))
            continue;
        if (timing) {
            char shown[printable_text_capacity];
            std::printf("Error in --set %s - timing and modeline both set the preferred timing: give one\n",
                        printable_text(changes[i].word, shown));
            return -1;
        }
        timing = true;
    }
    // Only the exact word "new" asks for a made block; any other name is left to the caller to
    // load, with blocks unchanged.
    if (std::strcmp(in, "new") != 0)
        return 0;
    if (!sets_field(changes, count, edit_timing) && !sets_field(changes, count, edit_modeline)) {
        std::printf("--edit new makes a block for one mode: give --set timing=WIDTHxHEIGHT@HZ or "
                    "--set modeline=\"...\"\n");
        return -1;
    }
    make_new_edid(blocks);
    return 1;
}

namespace {

void print_new_defaults(const EditChange (&changes)[max_sets], int count)
{
    const struct {
        EditField field;
        const char *text;
    } defaults[] = {
        {edit_vendor, "vendor=ZZZ"},          {edit_product, "product=0"}, {edit_serial, "serial=0"},
        {edit_name, "name=ddcedid"},          {edit_week, "week=0"},       {edit_year, "year=2026"},
        {edit_size, "size=0x0 (none given)"},
    };
    // Doubles as the sign that something was printed: it is empty before the first default and a
    // comma afterwards, giving "defaults kept: vendor=ZZZ, product=0", or " none" if it is still
    // empty at the end.
    const char *separator = "";
    std::printf("defaults kept:");
    for (const auto &d : defaults) {
        if (!sets_field(changes, count, d.field)) {
            std::printf("%s %s", separator, d.text);
            separator = ",";
        }
    }
    std::printf("%s\n", *separator == '\0' ? " none" : "");
}

} // namespace

void print_mode_notes(bool made, const EditChange (&changes)[max_sets], int count)
{
    if (made)
        print_new_defaults(changes, count);
    for (int i = 0; i < count; ++i) {
        const EditChange &c = changes[i];
        // Nothing is said when the clock was held exactly, so a note appears only where rounding
        // changed it.
        if (!edit_sets_timing(c.field) || c.computed_khz == c.timing.clock_khz)
            continue;
        // With 63503 kHz computed and 63500 held, this prints 63.503 and 63.50: the remainder 500
        // is divided by 10 to give two decimals.
        std::printf("%s: CVT gives %lu.%03lu MHz, and the descriptor holds %lu.%02lu MHz (steps of "
                    "0.01 MHz)\n",
                    c.word, static_cast<unsigned long>(c.computed_khz / 1000),
                    static_cast<unsigned long>(c.computed_khz % 1000),
                    static_cast<unsigned long>(c.timing.clock_khz / 1000),
                    static_cast<unsigned long>(c.timing.clock_khz % 1000 / 10));
    }
}
