#include "edid_commands.h"

#include "platform.h"
#include "sci_bus.h"

namespace {

constexpr int eeprom_write_address = 0xA0;
constexpr int eeprom_read_address = 0xA1;
constexpr unsigned pause_after_write_ms = 50;
constexpr int header_length = 8;
constexpr int edid_header[header_length] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// START, A0h, offset 0, repeated START, A1h: the master is then reading.
int begin_read_from_offset_zero()
{
    if (ddc_start_bit() != 0 || ddc_write_byte(eeprom_write_address) != 0 ||
        ddc_write_byte(0x00) != 0 || ddc_start_bit() != 0 ||
        ddc_write_byte(eeprom_read_address) != 0)
        return 1;
    return 0;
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

} // namespace

int edid_read_command(EdidBlock *block)
{
    // Priming transaction: its byte is discarded.
    if (begin_read_from_offset_zero() != 0)
        return 1;
    (void)ddc_read_byte(1);
    if (ddc_stop_bit() != 0)
        return 1;

    if (begin_read_from_offset_zero() != 0)
        return 1;
    for (int i = 0; i < edid_block_length - 1; ++i)
        block->entries[i] = ddc_read_byte(0) & 0xFF;
    block->entries[edid_block_length - 1] = ddc_read_byte(1) & 0xFF;
    if (ddc_stop_bit() != 0)
        return 1;
    return 0;
}

int edid_write_command(const EdidBlock *block, EdidWriteProgress progress)
{
    for (int i = 0; i < edid_block_length; ++i) {
        if (write_one_byte(i, block->entries[i]) != 0)
            return 1;
        if (progress != nullptr)
            progress(i + 1);
    }
    return 0;
}

int edid_patch_command(EdidWriteProgress progress)
{
    for (int i = 0; i < header_length; ++i) {
        if (write_one_byte(i, edid_header[i]) != 0)
            return 1;
        if (progress != nullptr)
            progress(i + 1);
    }
    return 0;
}
