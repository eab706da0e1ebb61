// The three transactions with the display's EDID EEPROM at A0h/A1h.
#pragma once

#include "edid_block.h"

// The fixed header at offsets 0 to 7: 00 FF FF FF FF FF FF 00.
constexpr int edid_header_length = 8;
extern const std::int32_t edid_header[edid_header_length];

// Told the number of bytes written so far after each byte's transaction.
using EdidWriteProgress = void (*)(int bytes_written);

// Reads offsets 0 to 127 into block (after a priming one-byte read).
// 0 = success, 1 = failure: the first start, byte (written or read) or stop
// that fails ends the command; entries already read keep their new values.
int edid_read_command(EdidBlock *block);

// Writes all 128 entries (low 8 bits), one transaction and a 50 ms pause per
// byte, offsets ascending. 0 = success, 1 = failure.
int edid_write_command(const EdidBlock *block, EdidWriteProgress progress = nullptr);

// Writes the header 00 FF FF FF FF FF FF 00 to offsets 0 to 7 and nothing else.
int edid_patch_command(EdidWriteProgress progress = nullptr);
