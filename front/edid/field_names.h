// The field of an EDID that each offset belongs to, as the difference lists
// and the edit name it: offsets 0 to 127 in the base block, 128 to 255 in the
// extension block after it.
#pragma once

// "header", "serial number", "descriptor 2", "checksum", ...; for the
// extension block "extension tag", "extension revision", "extension data"
// and "extension checksum".
const char *edid_field_name(int offset);
