/*
 * Forwards the calls of one SMBus device, awaiting the shared deadline before each transfer and
 * telling it when the transfer ends. The opener wraps whatever the inner opener returns, so its
 * callers get the pacing without asking for it.
 */
#include "paced_device.h"

#include <utility>

PacedDevice::PacedDevice(std::unique_ptr<SmbusDevice> device, WaitDeadline &deadline)
    : device_(std::move(device)), deadline_(deadline)
{
}

// The device closes only after this: the waits after the last transfer (an
// EEPROM's write cycle) have passed before another program can lock the bus.
PacedDevice::~PacedDevice()
{
    // Runs before the members are destroyed, so device_ is still held during this wait and is
    // released after it.
    deadline_.reach();
}

template <typename Transfer> int PacedDevice::paced(Transfer transfer)
{
    deadline_.reach();
    const int result = transfer(*device_);
    // Reached on failure too, since a failed transfer can also have occupied the bus.
    deadline_.transfer_ended();
    return result;
}

int PacedDevice::receive_byte()
{
    return paced([](SmbusDevice &d) { return d.receive_byte(); });
}

int PacedDevice::read_byte_data(std::uint8_t command)
{
    return paced([=](SmbusDevice &d) { return d.read_byte_data(command); });
}

int PacedDevice::write_byte_data(std::uint8_t command, std::uint8_t value)
{
    return paced([=](SmbusDevice &d) { return d.write_byte_data(command, value); });
}

int PacedDevice::read_block(std::uint8_t offset, std::uint8_t *data, unsigned count)
{
    return paced([=](SmbusDevice &d) { return d.read_block(offset, data, count); });
}

int PacedDevice::write_block(std::uint8_t offset, const std::uint8_t *data, unsigned count)
{
    return paced([=](SmbusDevice &d) { return d.write_block(offset, data, count); });
}

int PacedDevice::plain_transfer(const I2cMessage *messages, unsigned count)
{
    return paced([=](SmbusDevice &d) { return d.plain_transfer(messages, count); });
}

SmbusOpenResult PacedOpener::open(unsigned adapter)
{
    SmbusOpenResult opened = opener_.open(adapter);
    // A failed open has no device to wrap, and its result goes back as the inner opener filled it.
    if (opened.device)
        opened.device = std::make_unique<PacedDevice>(std::move(opened.device), deadline_);
    return opened;
}
