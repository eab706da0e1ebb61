// The three transactions with the display's EDID EEPROM at A0h/A1h.
#pragma once

#include "edid_block.h"

// The fixed header at offsets 0 to 7: 00 FF FF FF FF FF FF 00.
constexpr int edid_header_length = 8;
extern const std::int32_t edid_header[edid_header_length];

// Told, after each byte's transaction, the offset just written plus one: the
// number of bytes written so far by a run that writes upwards from offset 0.
using EdidWriteProgress = void (*)(int bytes_written);

// Where the extension block (the first of them, a CTA-861 block on HDMI
// monitors) lies in a 256-byte EEPROM such as a 24C02. Further extension
// blocks lie beyond offset FFh, in segments of 256 bytes that the E-DDC
// segment pointer selects: block B is at word address (B % 2) * 128 of
// segment B / 2.
constexpr int edid_extension_offset = 0x80;

// The E-DDC segment pointer: I2C address 30h, written as 60h. It returns to
// segment 0 at every STOP.
constexpr int eddc_segment_address = 0x60;

// What edid_read_block returns when the display does not acknowledge 60h:
// it has no segment pointer, so blocks 2 and later cannot be reached.
constexpr int edid_no_segment_pointer = 2;

// What edid_read_block returns when the segment pointer acknowledges 60h but
// not the segment: the part has no such segment (the transaction is ended
// with a STOP and nothing is read).
constexpr int edid_no_segment = 3;

// Reads offsets 0 to 127 into block (after a priming one-byte read).
// 0 = success, 1 = failure: the first start, byte (written or read) or stop
// that fails ends the command; entries already read keep their new values.
int edid_read_command(EdidBlock *block);

// The same two transactions with `offset` (0 or 80h) as the word address of
// both: the block transaction reads offsets offset to offset + 127. The
// priming transaction's byte goes to *priming when it is given: a byte the
// part gives otherwise from one read to the next shows there.
int edid_read_block_at(EdidBlock *block, int offset, std::int32_t *priming = nullptr);

// Reads EDID block `index` (0 to 255) into block: blocks 0 and 1 as
// edid_read_block_at does, later ones through the segment pointer, each of
// the two transactions then START, 60h, segment, repeated START, A0h, word
// address, repeated START, A1h, the bytes, STOP. 0 = success, 1 = failure,
// edid_no_segment_pointer when 60h was not acknowledged, edid_no_segment
// when the segment was not (each transaction is ended with a STOP and
// nothing is read). The priming byte goes to *priming when it is given.
int edid_read_block(EdidBlock *block, int index, std::int32_t *priming = nullptr);

// Writes all 128 entries (low 8 bits), one transaction and a 50 ms pause per
// byte, offsets ascending. 0 = success, 1 = failure.
int edid_write_command(const EdidBlock *block, EdidWriteProgress progress = nullptr);

// As edid_write_command, to offsets `offset` to offset + 127 (0 or 80h).
int edid_write_block_at(const EdidBlock *block, int offset, EdidWriteProgress progress = nullptr);

// Writes the header 00 FF FF FF FF FF FF 00 to offsets 0 to 7 and nothing else.
int edid_patch_command(EdidWriteProgress progress = nullptr);
