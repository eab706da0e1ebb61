#include "edid_commands.h"

#include "platform.h"
#include "sci_bus.h"

const std::int32_t edid_header[edid_header_length] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

namespace {

constexpr int eeprom_write_address = 0xA0;
constexpr int eeprom_read_address = 0xA1;
constexpr unsigned pause_after_write_ms = 50;

// START, A0h, the offset, repeated START, A1h: the master is then reading.
int begin_read_from(int offset)
{
    if (ddc_start_bit() != 0 || ddc_write_byte(eeprom_write_address) != 0 || ddc_write_byte(offset) != 0 ||
        ddc_start_bit() != 0 || ddc_write_byte(eeprom_read_address) != 0)
        return 1;
    return 0;
}

// A byte out bit by bit, then the acknowledge: 0 when acknowledged, 1 on a
// failed line call, `refused` after a STOP when SDA stayed high. A failed
// line call and a not-acknowledge must not be taken for one another.
int write_byte_or_stop(int value, int refused)
{
    for (int i = 7; i >= 0; --i) {
        if (ddc_write_bit((value >> i) & 1) != 0)
            return 1;
    }
    const int acknowledge = ddc_read_bit();
    if (acknowledge == 255)
        return 1;
    if (acknowledge != 0)
        return ddc_stop_bit() != 0 ? 1 : refused;
    return 0;
}

// START, 60h, the segment: the pointer then selects `segment` for the rest
// of the transaction. 0, 1 on a failure, edid_no_segment_pointer when 60h is
// not acknowledged (nothing answers at 30h), edid_no_segment when the
// segment is not (the part has no such segment), each after a STOP that
// ends the transaction.
int select_segment(int segment)
{
    if (ddc_start_bit() != 0)
        return 1;
    const int status = write_byte_or_stop(eddc_segment_address, edid_no_segment_pointer);
    if (status != 0)
        return status;
    return write_byte_or_stop(segment, edid_no_segment);
}

// The segment, then (as a repeated START) a read from `offset` of it.
int begin_segment_read(int segment, int offset)
{
    const int selected = select_segment(segment);
    if (selected != 0)
        return selected;
    return begin_read_from(offset);
}

// Reads `count` bytes into entries (nullptr: discarded), the last with a
// not-acknowledge, then STOP. 1 at the first element that fails.
int read_bytes_and_stop(std::int32_t *entries, int count)
{
    for (int i = 0; i < count; ++i) {
        const int value = ddc_read_byte(i == count - 1 ? 1 : 0);
        if (value == ddc_byte_failed)
            return 1;
        if (entries != nullptr)
            entries[i] = value & 0xFF;
    }
    return ddc_stop_bit() != 0 ? 1 : 0;
}

// One single-byte write transaction and the pause that lets the part store it.
int write_one_byte(int offset, int value)
{
    if (ddc_start_bit() != 0 || ddc_write_byte(eeprom_write_address) != 0 || ddc_write_byte(offset) != 0 ||
        ddc_write_byte(value & 0xFF) != 0 || ddc_stop_bit() != 0)
        return 1;
    wait_ms(pause_after_write_ms);
    return 0;
}

// Offsets first to first + count - 1 ascending, one transaction each.
int write_bytes(int first, const std::int32_t *values, int count, EdidWriteProgress progress)
{
    for (int i = 0; i < count; ++i) {
        if (write_one_byte(first + i, values[i]) != 0)
            return 1;
        if (progress != nullptr)
            progress(first + i + 1);
    }
    return 0;
}

} // namespace

int edid_read_block_at(EdidBlock *block, int offset, std::int32_t *priming)
{
    // Priming transaction: its byte is the caller's to compare, or discarded.
    if (begin_read_from(offset) != 0 || read_bytes_and_stop(priming, 1) != 0)
        return 1;
    if (begin_read_from(offset) != 0 || read_bytes_and_stop(block->entries, edid_block_length) != 0)
        return 1;
    return 0;
}

int edid_read_block(EdidBlock *block, int index, std::int32_t *priming)
{
    const int offset = (index % 2) * edid_block_length;
    if (index < 2)
        return edid_read_block_at(block, offset, priming);
    const int segment = index / 2;
    // Priming transaction, as for the blocks below.
    int status = begin_segment_read(segment, offset);
    if (status == 0)
        status = read_bytes_and_stop(priming, 1);
    if (status != 0)
        return status;
    status = begin_segment_read(segment, offset);
    if (status == 0)
        status = read_bytes_and_stop(block->entries, edid_block_length);
    return status;
}

int edid_read_command(EdidBlock *block)
{
    return edid_read_block_at(block, 0x00);
}

int edid_write_block_at(const EdidBlock *block, int offset, EdidWriteProgress progress)
{
    return write_bytes(offset, block->entries, edid_block_length, progress);
}

int edid_write_command(const EdidBlock *block, EdidWriteProgress progress)
{
    return edid_write_block_at(block, 0x00, progress);
}

int edid_patch_command(EdidWriteProgress progress)
{
    return write_bytes(0x00, edid_header, edid_header_length, progress);
}
