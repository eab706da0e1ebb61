/*
 * Answers a bus master's START, address, data and STOP events with kernel transfers. on_address
 * picks the role in selected_, on_write and on_read act by it, and offset_ is the address counter
 * they share. On the fast bus, read bytes are served from ahead_, and bytes written through page_
 * are compared with the part before the next read is answered. write_pending_ links the two
 * directions: a write sets it, and an answered probe or first fetch clears it. finish() has to
 * come last, because a STOP does not send a page still being gathered.
 */
#include "smbus_transport.h"

#include <algorithm>
#include <utility>

namespace {

// How adapters report an address or byte the display did not acknowledge.
bool not_acknowledged(int err)
{
    return err == ENXIO || err == EREMOTEIO;
}

} // namespace

SmbusTransport::SmbusTransport(SmbusDevice &device, OsErrorLog &log, std::string device_name)
    : device_(device), log_(log), device_name_(std::move(device_name))
{
}

void SmbusTransport::on_start()
{
    // segment_set_ and offset_ are left alone: repeated STARTs separate 60h, A0h and A1h within
    // one sequence, and both must survive them.
    selected_ = Selected::none;
    offset_pending_ = false;
    ahead_count_ = ahead_next_ = 0;
}

void SmbusTransport::on_stop()
{
    // STOP ends the segment but not the page or the priming note: the page waits for a later
    // flush, and primed_ has to reach the next transaction.
    segment_set_ = false;
    selected_ = Selected::none;
    offset_pending_ = false;
    ahead_count_ = ahead_next_ = 0;
}

bool SmbusTransport::on_address(std::uint8_t address_byte)
{
    selected_ = Selected::none;
    offset_pending_ = false;
    address_unanswered_ = false;
    ahead_count_ = ahead_next_ = 0;
    read_count_ = 0;
    if (address_byte == segment_address)
        return select_segment_pointer();
    if (address_byte != write_address && address_byte != read_address)
        return false;
    // Pages are settled before anything is fetched, so that the read sees the bytes still gathered
    // in page_ and any that had to be rewritten.
    if (address_byte == read_address && fast() && !verify_pages())
        return false;
    if (address_byte == read_address && first_byte_answers()) {
        if (!begin_block_read())
            return false;
        selected_ = Selected::reading;
        return true;
    }
    // The fast bus leaves A0h to the transfer the transaction needs next,
    // unless the part may still be storing a byte: then the probe polls.
    const bool answer_later = address_byte == write_address && fast() && !write_pending_;
    if (!answer_later && !kernel_ok(probe()))
        return false;
    if (address_byte == write_address) {
        selected_ = Selected::writing;
        offset_pending_ = true;
        address_unanswered_ = answer_later;
    } else {
        selected_ = Selected::reading;
    }
    return true;
}

bool SmbusTransport::on_write(std::uint8_t data)
{
    if (selected_ == Selected::segment_pointer)
        return set_segment(data);
    if (selected_ != Selected::writing)
        return false;
    if (offset_pending_) {
        offset_ = data;
        offset_pending_ = false;
        return true;
    }
    if (segment_set_) {
        log_.report(device_name_, "no EEPROM write while an E-DDC segment is selected: byte refused");
        return false;
    }
    primed_ = false;
    // A byte gathered into a page is acknowledged before its page is
    // written: the part has answered its address first.
    if (address_unanswered_ && !kernel_ok(probe()))
        return false;
    address_unanswered_ = false;
    if (paging())
        return write_paged(data);
    if (!kernel_ok(device_.write_byte_data(offset_, data)))
        return false;
    write_pending_ = true;
    ++offset_;
    return true;
}

int SmbusTransport::on_read()
{
    if (selected_ != Selected::reading)
        return -1;
    if (reads_ahead()) {
        if (ahead_next_ == ahead_count_ && !fetch_ahead())
            return -1;
        ++offset_;
        ++read_count_;
        return ahead_[ahead_next_++];
    }
    const int result = device_.read_byte_data(offset_);
    if (!kernel_ok(result))
        return -1;
    ++offset_;
    return result & 0xFF;
}

// A first byte read alone, as a priming read reads it: the master will
// most likely read the block from the same offset next.
void SmbusTransport::on_master_ack(bool ack)
{
    if (!ack && read_count_ == 1 && selected_ == Selected::reading) {
        primed_ = true;
        // on_read has already advanced offset_: a byte read at 00h leaves 01h, and one read at FFh
        // leaves 00h, which the cast turns back into FFh.
        primed_offset_ = static_cast<std::uint8_t>(offset_ - 1);
        primed_segment_ = segment_set_ ? segment_ : -1;
    }
}

void SmbusTransport::finish()
{
    // The flush comes first because a page it writes sets write_pending_, and the probe then waits
    // for that page's write cycle. Failures are logged, but the caller gets no result.
    flush_page();
    if (poll_clock_ != nullptr && write_pending_)
        kernel_ok(probe());
}

// A1h on the fast bus: the first byte fetched, its transfer answering for
// the address (and for A0h before it) and polled as a probe is. After a
// priming read of the same offset the fetch is as long as one transfer
// moves, up to the block's end.
bool SmbusTransport::begin_block_read()
{
    // The note serves one read: it is cleared before the fetch, whatever the fetch gives. The
    // segment is compared too, since the same offset in another segment is another byte.
    const bool primed = primed_ && primed_offset_ == offset_ &&
                        primed_segment_ == (segment_set_ ? segment_ : -1);
    primed_ = false;
    const unsigned count = primed ? first_fetch_length() : 1;
    if (!kernel_ok(polled([this, count] { return fetch_first(count); })))
        return false;
    ahead_count_ = count;
    return true;
}

int SmbusTransport::fetch_first(unsigned count)
{
    if (segment_set_)
        return fetch_in_segment(offset_, ahead_, count);
    if (count > 1)
        return device_.read_block(offset_, ahead_, count);
    const int first = device_.read_byte_data(offset_);
    if (first >= 0)
        ahead_[0] = static_cast<std::uint8_t>(first);
    return first;
}

unsigned SmbusTransport::first_fetch_length() const
{
    // At offset 90h (144) the remainder is 16, so 112 bytes are left. A segment read takes them
    // all in one plain I2C transfer; otherwise a limit of 32 gives 32, and a limit of 0 is raised
    // to 1 for the byte read.
    const unsigned to_block_end = block_size - offset_ % block_size;
    if (segment_set_)
        return to_block_end;
    return std::min(to_block_end, std::max(device_.block_read_limit(), 1u));
}

// The rest of the offset's 128-byte block, as much as one transfer moves;
// in a segment without the fast bus, one byte.
bool SmbusTransport::fetch_ahead()
{
    const unsigned to_block_end = block_size - offset_ % block_size;
    // Emptied before the fetch, so that after a failure the next on_read fetches again instead of
    // serving old bytes.
    ahead_count_ = ahead_next_ = 0;
    if (segment_set_) {
        const unsigned count = fast() ? to_block_end : 1;
        if (!kernel_ok(fetch_in_segment(offset_, ahead_, count)))
            return false;
        ahead_count_ = count;
        return true;
    }
    const unsigned limit = std::max(device_.block_read_limit(), 1u);
    const unsigned count = std::min(to_block_end, limit);
    if (!read_range(offset_, count, ahead_))
        return false;
    ahead_count_ = count;
    return true;
}

bool SmbusTransport::select_segment_pointer()
{
    if (!device_.plain_i2c()) {
        log_.report(device_name_, "the adapter offers SMBus transfers only, and blocks beyond the "
                                  "first two need the E-DDC segment pointer in one plain I2C transfer");
        return false;
    }
    // Bytes gathered before belong to segment 0: they go now.
    if (!flush_page())
        return false;
    std::uint8_t first_segment = 0;
    const I2cMessage probe{segment_pointer_address, false, &first_segment, 1};
    const int result = device_.plain_transfer(&probe, 1);
    if (result < 0 && not_acknowledged(-result))
        return false;
    if (!kernel_ok(result))
        return false;
    selected_ = Selected::segment_pointer;
    return true;
}

// One byte only: the pointer takes no second.
bool SmbusTransport::set_segment(std::uint8_t segment)
{
    selected_ = Selected::none;
    segment_ = segment;
    segment_set_ = true;
    return true;
}

int SmbusTransport::fetch_in_segment(std::uint8_t offset, std::uint8_t *data, unsigned count)
{
    std::uint8_t segment = segment_;
    // The order matters: a STOP between these messages would return the pointer to segment 0
    // before the bytes are read.
    const I2cMessage messages[3] = {
        {segment_pointer_address, false, &segment, 1},
        {eeprom_device_address, false, &offset, 1},
        {eeprom_device_address, true, data, count},
    };
    return device_.plain_transfer(messages, 3);
}

bool SmbusTransport::read_range(unsigned offset, unsigned count, std::uint8_t *data)
{
    const unsigned limit = device_.block_read_limit();
    while (count > 0) {
        const auto at = static_cast<std::uint8_t>(offset);
        // A single byte goes by byte read even where blocks are offered: with a limit of 32, 33
        // bytes take one block read and one byte read.
        if (limit == 0 || count == 1) {
            const int value = device_.read_byte_data(at);
            if (!kernel_ok(value))
                return false;
            *data = static_cast<std::uint8_t>(value);
            ++offset, ++data, --count;
            continue;
        }
        const unsigned n = std::min(count, limit);
        if (!kernel_ok(device_.read_block(at, data, n)))
            return false;
        offset += n, data += n, count -= n;
    }
    return true;
}

bool SmbusTransport::write_paged(std::uint8_t data)
{
    // The byte must be next in sequence and in the same 8-byte page. After bytes at 0Ch and 0Dh,
    // 0Eh follows, while 20h flushes those two first; if that flush fails, the new byte is refused
    // and not gathered.
    const bool follows = page_count_ > 0 && offset_ == static_cast<std::uint8_t>(page_start_ + page_count_) &&
                         offset_ / page_size == page_start_ / page_size;
    if (page_count_ > 0 && !follows && !flush_page())
        return false;
    if (page_count_ == 0)
        page_start_ = offset_;
    page_[page_count_++] = data;
    ++offset_;
    // Offset 0Fh advances to 10h, a multiple of 8, so a page started at 0Dh goes out with 3 bytes.
    // This also keeps page_count_ within the 8 entries of page_.
    if (offset_ % page_size == 0)
        return flush_page();
    return true;
}

bool SmbusTransport::flush_page()
{
    if (page_count_ == 0)
        return true;
    const unsigned count = page_count_;
    // Cleared before the write: a page that fails is reported and dropped, not sent again by a
    // later flush.
    page_count_ = 0;
    if (!kernel_ok(device_.write_block(page_start_, page_, count)))
        return false;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned at = (page_start_ + i) & 0xFF;
        written_[at] = page_[i];
        unverified_.set(at);
    }
    write_pending_ = true;
    return true;
}

bool SmbusTransport::verify_pages()
{
    if (!flush_page())
        return false;
    if (unverified_.none())
        return true;
    // The flush above may just have started a write cycle, and the part would not answer the reads
    // below until it ends.
    if (write_pending_ && !kernel_ok(probe()))
        return false;
    for (unsigned block = 0; block < 256; block += block_size) {
        bool paged = false;
        for (unsigned i = 0; i < block_size; ++i)
            paged = paged || unverified_.test(block + i);
        if (!paged)
            continue;
        std::uint8_t back[block_size];
        if (!read_range(block, block_size, back))
            return false;
        bool same = true;
        for (unsigned i = 0; i < block_size; ++i)
            same = same && (!unverified_.test(block + i) || back[i] == written_[block + i]);
        if (!same && !rewrite_bytes(block))
            return false;
    }
    // Reached only when each paged block was read back and any differing one rewritten; an earlier
    // return keeps the marks, so the next fast read checks again.
    unverified_.reset();
    return true;
}

// The paged bytes of one block again, one byte-data write each.
bool SmbusTransport::rewrite_bytes(unsigned block)
{
    for (unsigned i = 0; i < block_size; ++i) {
        const unsigned at = block + i;
        if (!unverified_.test(at))
            continue;
        // Each byte write starts a write cycle of its own, so the part is polled before the
        // following byte.
        if (write_pending_ && !kernel_ok(probe()))
            return false;
        if (!kernel_ok(device_.write_byte_data(static_cast<std::uint8_t>(at), written_[at])))
            return false;
        write_pending_ = true;
    }
    return true;
}

int SmbusTransport::probe()
{
    return polled([this] { return device_.receive_byte(); });
}

bool SmbusTransport::kernel_ok(int result)
{
    // The sign alone decides, because a byte read of value 0 is a success.
    if (result >= 0)
        return true;
    log_.report_errno(device_name_, -result);
    return false;
}
