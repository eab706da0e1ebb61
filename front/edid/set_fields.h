// --set FIELD=VALUE: the fields --edit changes in an EDID's base block, each
// value checked before anything is written.
#pragma once

#include <cstdint>

#include "edid/mode_timing.h"
#include "edid/whole_edid.h"

enum EditField {
    edit_header,      // header (no value): bytes 0 to 7 restored
    edit_serial,      // serial=N, bytes 12 to 15
    edit_serial_text, // serial-text=TEXT, the FFh descriptor
    edit_name,        // name=TEXT, the FCh descriptor
    edit_vendor,      // vendor=ABC, bytes 8 and 9
    edit_product,     // product=N, bytes 10 and 11
    edit_week,        // week=N, byte 16
    edit_year,        // year=N, byte 17
    edit_extensions,  // extensions=0: byte 126 becomes 0 and the extension blocks go
    edit_timing,      // timing=WxH@R[rb|rb2]: the CVT mode as the preferred timing
    edit_modeline,    // modeline=...: an X11 modeline as the preferred timing
    edit_size,        // size=WxH: the screen size in cm, bytes 21 and 22, and the timing's mm
    edit_field_count,
};

struct EditChange {
    EditField field;
    std::uint32_t number; // serial, product, week, year
    char text[14];        // serial-text, name, vendor
    const char *word;     // the --set word, for the messages
    // timing, modeline: the mode as descriptor 1 holds it, and the clock the
    // mode was computed with (finer than the descriptor's 10 kHz for rb2).
    ModeTiming timing;
    std::uint32_t computed_khz;
    unsigned width_cm, height_cm; // size
};

// timing and modeline both set the preferred timing.
inline bool edit_sets_timing(EditField field)
{
    return field == edit_timing || field == edit_modeline;
}

// Reads one --set word. Prints "Error in --set WORD - ..." and returns 1 for
// an unknown field or a value the field cannot hold.
int parse_edit_change(const char *word, EditChange *change);

// Prints the names of the fields, "header, serial, ... or extensions", the
// last two joined by `last`: every field, or with `every` false those read
// without the mode computations (all but timing, modeline and size).
void print_edit_field_names(bool every, const char *last);

// Prints the help lines the fields have of their own, in their order: those
// of timing, modeline and size, where the mode computations are built.
void print_edit_field_help();

// Makes the change in the blocks (the checksums are left to the caller).
// Returns 0, or 1 after a line when the block cannot take it: a week of 54
// or 255 (model year) outside EDID 1.4, a descriptor text with no descriptor
// of its own and no unused one (tag 10h) in descriptors 2 to 4, a range
// limits descriptor that cannot be widened to hold the new preferred timing.
int apply_edit_change(const EditChange *change, EdidBlocks *blocks);
