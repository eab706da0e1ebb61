/*
 * Models the EEPROM as a small state machine driven by bus events. After a write address the first
 * byte sets the counter and later ones collect in a page buffer, which reaches memory only at
 * STOP. Storing starts a write cycle, during which the part refuses its address.
 */
#include "eeprom_24c02.h"

#include <algorithm>

#include "segment_pointer.h"

namespace {

// The largest size a part may have within `size` bytes; 0 for none.
std::size_t usable_size(std::size_t size)
{
    if (size >= Eeprom24c02::max_size)
        return Eeprom24c02::max_size;
    if (size >= Eeprom24c02::segment_size)
        return size & ~std::size_t{Eeprom24c02::segment_size - 1};
    return size >= 128 ? 128 : 0;
}

} // namespace

bool Eeprom24c02::valid_size(std::size_t size)
{
    // Zero needs its own test because usable_size returns it unchanged.
    return size != 0 && usable_size(size) == size;
}

Eeprom24c02::Eeprom24c02(std::span<const std::uint8_t> image, const MicrosecondClock &clock) : clock_(clock)
{
    // Any image length but 128 makes a 256-byte part: a shorter image is padded with FF, a longer
    // one cut.
    size_ = image.size() == 128 ? 128u : 256u;
    own_memory_.fill(0xFF);
    std::copy_n(image.begin(), std::min<std::size_t>(image.size(), size_), own_memory_.begin());
}

Eeprom24c02::Eeprom24c02(std::uint8_t *storage, std::size_t size, const MicrosecondClock &clock)
    : clock_(clock)
{
    const std::size_t usable = storage != nullptr ? usable_size(size) : 0;
    if (usable == 0) {
        own_memory_.fill(0xFF);
        return;
    }
    memory_ = storage;
    size_ = static_cast<unsigned>(usable);
}

bool Eeprom24c02::busy() const
{
    return clock_.now_us() < busy_until_us_;
}

void Eeprom24c02::on_start()
{
    // A repeated START leaves the buffered bytes unwritten.
    page_dirty_ = 0;
    // The counter is kept, so a word address written before a repeated START decides where the
    // read begins.
    step_ = Step::idle;
}

void Eeprom24c02::on_stop()
{
    if (step_ == Step::data && page_dirty_ != 0)
        store_page();
    page_dirty_ = 0;
    step_ = Step::idle;
}

unsigned Eeprom24c02::addressed_segment_base() const
{
    if (pointer_ == nullptr)
        return 0;
    const unsigned base = pointer_->segment() * segment_size;
    // A segment beyond the end of the part falls back to segment 0, keeping offsets inside memory.
    return base < size_ ? base : 0;
}

bool Eeprom24c02::on_address(std::uint8_t address_byte)
{
    if (busy() || (address_byte & 0xFE) != write_address)
        return false;
    segment_base_ = addressed_segment_base();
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
    // Only the slot advances: past the end of the page it returns to the first slot, and further
    // bytes replace those buffered earlier.
    counter_ = static_cast<std::uint8_t>(page_base_ | ((slot + 1) & (page_size - 1)));
    return true;
}

int Eeprom24c02::on_read()
{
    const unsigned offset = segment_base_ + counter_;
    std::uint8_t value = memory_[offset];
    // Once this offset has been read, later reads return it with the lowest bit flipped; memory
    // itself is unchanged.
    if (offset == unsteady_offset_) {
        if (unsteady_read_)
            value ^= 0x01;
        unsteady_read_ = true;
    }
    counter_ = wrap(counter_ + 1u);
    return value;
}

void Eeprom24c02::on_master_ack(bool) {}

void Eeprom24c02::store_page()
{
    // The bytes were acknowledged all the same, but nothing is stored and no busy time starts.
    if (write_protect_)
        return;
    for (unsigned slot = 0; slot < page_size; ++slot) {
        const unsigned offset = segment_base_ + page_base_ + slot;
        // Bytes at or above protected_from_ are dropped one by one, yet the write cycle still
        // runs.
        if ((page_dirty_ & (1u << slot)) != 0 && offset < protected_from_)
            memory_[offset] = page_[slot];
    }
    busy_until_us_ = clock_.now_us() + write_cycle_us_;
}
