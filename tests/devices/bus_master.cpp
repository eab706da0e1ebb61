/*
 * Builds I2C transactions from single line moves on a LineDriver: bits make bytes, and bytes make
 * whole reads and writes. The longer transactions chain into the shorter ones without a STOP, so
 * the start() that opens the inner one acts as a repeated START. For example, read_segment() goes
 * on into read_bytes(), and that into read_current(), which sends the final STOP.
 */
#include "bus_master.h"

void BusMaster::start()
{
    lines_.wait_ms(1);
    // SDA rises before SCL. In a repeated START SCL is still low here, so this edge is not taken
    // for a STOP.
    lines_.set_sda(true);
    lines_.wait_ms(1);
    lines_.set_scl(true);
    lines_.wait_ms(10);
    lines_.set_sda(false);
    lines_.wait_ms(1);
    lines_.set_scl(false);
    lines_.wait_ms(1);
}

void BusMaster::stop()
{
    lines_.set_sda(false);
    lines_.set_scl(false);
    lines_.wait_ms(1);
    lines_.set_scl(true);
    lines_.wait_ms(1);
    lines_.set_sda(true);
    lines_.wait_ms(1);
}

void BusMaster::write_bit(bool bit)
{
    lines_.set_sda(bit);
    lines_.set_scl(true);
    lines_.wait_ms(1);
    lines_.set_scl(false);
    lines_.set_sda(false);
    lines_.wait_ms(1);
}

int BusMaster::read_bit()
{
    // Releases SDA so that the device can drive it.
    lines_.set_sda(true);
    lines_.set_scl(true);
    lines_.wait_ms(1);
    const int level = lines_.sample_sda();
    lines_.set_scl(false);
    lines_.set_sda(false);
    lines_.wait_ms(1);
    return level;
}

bool BusMaster::write_byte(std::uint8_t value)
{
    for (int i = 0; i < 8; ++i)
        write_bit(((value << i) & 0x80) != 0);
    return read_bit() == 0;
}

std::uint8_t BusMaster::read_byte(bool last)
{
    unsigned value = 0;
    // Only a level of 1 counts as a set bit; a failed sample, -1, reads as 0.
    for (int i = 0; i < 8; ++i)
        value = (value << 1) | (read_bit() == 1 ? 1u : 0u);
    write_bit(last);
    return static_cast<std::uint8_t>(value);
}

bool BusMaster::write_bytes(std::uint8_t offset, const std::vector<std::uint8_t> &data)
{
    start();
    // Stops at the first byte refused, but the STOP and the wait below still follow.
    bool acked = write_byte(0xA0) && write_byte(offset);
    for (std::size_t i = 0; acked && i < data.size(); ++i)
        acked = write_byte(data[i]);
    stop();
    lines_.wait_ms(50);
    return acked;
}

std::vector<std::uint8_t> BusMaster::read_bytes(std::uint8_t offset, std::size_t count)
{
    start();
    if (!write_byte(0xA0) || !write_byte(offset)) {
        stop();
        return {};
    }
    // The repeated START and the rest are a read from the counter just set.
    return read_current(count);
}

std::vector<std::uint8_t> BusMaster::read_segment(std::uint8_t segment, std::uint8_t offset, std::size_t count)
{
    start();
    if (!write_byte(0x60) || !write_byte(segment)) {
        stop();
        return {};
    }
    return read_bytes(offset, count);
}

bool BusMaster::write_segment(std::uint8_t segment, std::uint8_t offset, const std::vector<std::uint8_t> &data)
{
    start();
    if (!write_byte(0x60) || !write_byte(segment)) {
        stop();
        return false;
    }
    return write_bytes(offset, data);
}

std::vector<std::uint8_t> BusMaster::read_current(std::size_t count)
{
    start();
    if (!write_byte(0xA1)) {
        stop();
        return {};
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes.push_back(read_byte(i + 1 == count));
    stop();
    return bytes;
}
