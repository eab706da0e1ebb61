#include "eeprom_24c02.h"

#include <algorithm>

Eeprom24c02::Eeprom24c02(std::span<const std::uint8_t> image, const MicrosecondClock &clock)
    : clock_(clock)
{
    size_ = image.size() == 128 ? 128u : 256u;
    memory_.fill(0xFF);
    std::copy_n(image.begin(), std::min<std::size_t>(image.size(), size_), memory_.begin());
}

bool Eeprom24c02::busy() const { return clock_.now_us() < busy_until_us_; }

void Eeprom24c02::on_start()
{
    // A repeated START leaves the buffered bytes unwritten.
    page_dirty_ = 0;
    step_ = Step::idle;
}

void Eeprom24c02::on_stop()
{
    if (step_ == Step::data && page_dirty_ != 0)
        store_page();
    page_dirty_ = 0;
    step_ = Step::idle;
}

bool Eeprom24c02::on_address(std::uint8_t address_byte)
{
    if (busy() || (address_byte & 0xFE) != write_address)
        return false;
    step_ = (address_byte & 1) != 0 ? Step::reading : Step::word_address;
    return true;
}

bool Eeprom24c02::on_write(std::uint8_t data)
{
    if (step_ == Step::word_address) {
        counter_ = wrap(data);
        page_base_ = static_cast<std::uint8_t>(counter_ & ~(page_size - 1));
        step_ = Step::data;
        return true;
    }
    if (step_ != Step::data)
        return false;
    const unsigned slot = counter_ & (page_size - 1);
    page_[slot] = data;
    page_dirty_ |= 1u << slot;
    counter_ = static_cast<std::uint8_t>(page_base_ | ((slot + 1) & (page_size - 1)));
    return true;
}

int Eeprom24c02::on_read()
{
    const std::uint8_t value = memory_[counter_];
    counter_ = wrap(counter_ + 1u);
    return value;
}

void Eeprom24c02::on_master_ack(bool) {}

void Eeprom24c02::store_page()
{
    if (write_protect_)
        return;
    for (unsigned slot = 0; slot < page_size; ++slot) {
        if ((page_dirty_ & (1u << slot)) != 0 && page_base_ + slot < protected_from_)
            memory_[page_base_ + slot] = page_[slot];
    }
    busy_until_us_ = clock_.now_us() + write_cycle_us_;
}
