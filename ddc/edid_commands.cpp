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
    if (ddc_start_bit() != 0 || ddc_write_byte(eeprom_write_address) != 0 ||
        ddc_write_byte(offset) != 0 || ddc_start_bit() != 0 ||
        ddc_write_byte(eeprom_read_address) != 0)
        return 1;
    return 0;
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
    if (ddc_start_bit() != 0 || ddc_write_byte(eeprom_write_address) != 0 ||
        ddc_write_byte(offset) != 0 || ddc_write_byte(value & 0xFF) != 0 || ddc_stop_bit() != 0)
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

int edid_read_block_at(EdidBlock *block, int offset)
{
    // Priming transaction: its byte is discarded.
    if (begin_read_from(offset) != 0 || read_bytes_and_stop(nullptr, 1) != 0)
        return 1;
    if (begin_read_from(offset) != 0 || read_bytes_and_stop(block->entries, edid_block_length) != 0)
        return 1;
    return 0;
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
