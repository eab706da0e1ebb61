/*
 * Shares one bus between the EEPROM and, on larger parts, the segment pointer. An address is
 * offered to the EEPROM first, and the device that acknowledges it gets the following data, reads
 * and acks until the next START, STOP or address.
 */
#include "display_eeprom.h"

DisplayEeprom::DisplayEeprom(std::span<const std::uint8_t> image, const MicrosecondClock &clock)
    : eeprom_(image, clock), pointer_(1)
{
}

// The segment count comes from the size the EEPROM accepted, not from the argument, so eeprom_
// must stay declared before pointer_.
DisplayEeprom::DisplayEeprom(std::uint8_t *storage, std::size_t size, const MicrosecondClock &clock)
    : eeprom_(storage, size, clock),
      pointer_(static_cast<unsigned>(eeprom_.contents().size() / Eeprom24c02::segment_size))
{
    attach_pointer();
}

void DisplayEeprom::attach_pointer()
{
    // Without a pointer the EEPROM gets nullptr and stays in segment 0.
    has_pointer_ = eeprom_.contents().size() > Eeprom24c02::segment_size;
    eeprom_.set_segment_pointer(has_pointer_ ? &pointer_ : nullptr);
}

// Both devices see every START and STOP, as on the wire.
void DisplayEeprom::on_start()
{
    addressed_ = nullptr;
    eeprom_.on_start();
    if (has_pointer_)
        pointer_.on_start();
}

void DisplayEeprom::on_stop()
{
    addressed_ = nullptr;
    eeprom_.on_stop();
    if (has_pointer_)
        pointer_.on_stop();
}

bool DisplayEeprom::on_address(std::uint8_t address_byte)
{
    addressed_ = nullptr;
    if (eeprom_.on_address(address_byte))
        addressed_ = &eeprom_;
    else if (has_pointer_ && pointer_.on_address(address_byte))
        addressed_ = &pointer_;
    return addressed_ != nullptr;
}

bool DisplayEeprom::on_write(std::uint8_t data)
{
    return addressed_ != nullptr && addressed_->on_write(data);
}

int DisplayEeprom::on_read()
{
    return addressed_ != nullptr ? addressed_->on_read() : -1;
}

void DisplayEeprom::on_master_ack(bool ack)
{
    if (addressed_ != nullptr)
        addressed_->on_master_ack(ack);
}
