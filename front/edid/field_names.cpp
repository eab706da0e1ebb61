/*
 * Turns a byte offset into the name of the field it falls in. Offsets in the base block are looked
 * up in a table of field starts, while later ones are reduced to a place within their block and
 * named by position. The returned strings are literals, so callers never free them.
 */
#include "edid/field_names.h"

#include "edid_block.h"

namespace {

// The base block's fields in offset order: each runs up to the next one.
struct Field {
    int first;
    const char *name;
};

const Field base_fields[] = {
    {0, "header"},
    {8, "manufacturer ID"},
    {10, "product code"},
    {12, "serial number"},
    {16, "week of manufacture"},
    {17, "year of manufacture"},
    {18, "EDID version"},
    {20, "video input definition"},
    {21, "screen size"},
    {23, "gamma"},
    {24, "feature support"},
    {25, "colour characteristics"},
    {35, "established timings"},
    {38, "standard timings"},
    {54, "descriptor 1"},
    {72, "descriptor 2"},
    {90, "descriptor 3"},
    {108, "descriptor 4"},
    {126, "extension block count"},
    {127, "checksum"},
};

const char *extension_field(int offset)
{
    if (offset == 0)
        return "extension tag";
    if (offset == 1)
        return "extension revision";
    if (offset == edid_block_length - 1)
        return "extension checksum";
    return "extension data";
}

} // namespace

const char *edid_field_name(int offset)
{
    if (offset >= edid_block_length)
        return extension_field(offset % edid_block_length);
    const char *name = base_fields[0].name;
    // The last entry starting at or below the offset wins, so the table must stay ascending: 11
    // passes 0, 8 and 10 and gives "product code".
    for (const Field &field : base_fields) {
        if (field.first <= offset)
            name = field.name;
    }
    return name;
}
