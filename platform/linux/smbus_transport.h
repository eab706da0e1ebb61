// The EDID EEPROM at A0h/A1h as seen through the kernel: the bus decoder's
// byte-level events turned into SMBus transfers on a device bound to 50h.
//
// - An address byte A0h or A1h is acknowledged when the device answers a
//   receive-byte probe. 60h (the E-DDC segment pointer) is described below.
//   Any other address is never forwarded and is not acknowledged, so nothing
//   but 50h and the segment pointer's 30h is ever addressed.
// - After A0h the first data byte sets the offset; each further byte is
//   written with write-byte-data at the offset, which then advances; it is
//   acknowledged only when the kernel reports success.
// - After A1h each byte the master clocks in is fetched with read-byte-data at
//   the offset, which then advances (wrapping after FFh); a failed fetch makes
//   every sample of that byte fail.
// The offset is kept across START, STOP and repeated START, as an EEPROM keeps
// its address counter. Kernel failures are reported through the error log.
//
// Blocks 2 and later lie in segments of 256 bytes that the segment pointer
// selects. The master reads one as a single sequence without a STOP: START,
// 60h, the segment, repeated START, A0h, the offset, repeated START, A1h, the
// bytes, STOP. The kernel cannot hold a bus between transfers, so the
// segment is sent again in every transfer that reads from it:
// - 60h is acknowledged when the display answers a plain I2C write of segment
//   0 to 30h (harmless: the pointer returns to 0 at that transfer's STOP). A
//   display without a pointer does not acknowledge it, and that is no
//   failure to report. An adapter without plain I2C cannot send the
//   sequence: 60h is not acknowledged and the error log says why.
// - The data byte after 60h is the segment, kept until the master's STOP.
// - While a segment is set (0 included, if that is what the master asked
//   for), every fetch for A1h is one plain I2C transfer: the segment written
//   to 30h, the offset written to 50h, then the bytes read from 50h. The
//   addresses are probed as above.
// - EEPROM writes while a segment is set are refused: the program writes
//   only the first two blocks, and a byte written there would land in a
//   segment nobody asked to change. The offset byte after A0h is taken.
// 61h is never used: the pointer is write-only.
//
// With acknowledge polling on (the fast bus), a probe the part does not answer
// is tried again, a millisecond apart, until it answers or 25 ms have passed
// since the first try, as the kernel's at24 driver does: an EEPROM ignores its
// address while it stores a byte, so that is how the end of its write cycle is
// found. Only the last failure is reported. Without it every probe is tried
// once, and the master's own waits let the write cycle end.
//
// The fast bus also leaves out the probes it can, and moves the bytes in
// blocks where the adapter can (smbus_device.h); the master's transactions
// and their answers stay the same, and every transfer still addresses the
// part at 50h, which answers it or fails it:
// - A0h is acknowledged without a transfer unless a byte written may still
//   be being stored (then the probe polls for the write cycle's end): the
//   transfer the transaction needs next answers for the part. The offset is
//   taken, a following read's first fetch answers, and before the first data
//   byte is taken the probe is made (a byte gathered into a page is
//   acknowledged before its page goes, so the part must have answered).
// - A1h is acknowledged when its first byte is fetched at the offset, with
//   read-byte-data (a segment's: the three messages above), polled as a probe
//   is. When the transaction just before read only the first byte at the same
//   offset (and segment), as a priming read does, this first fetch is as long
//   as one transfer moves, to the end of the offset's 128-byte block: the
//   block the master reads next comes in one plain I2C transfer. Once the
//   master acknowledges what was fetched, the rest up to the block's end is
//   fetched as the master goes on: in one transfer on plain I2C, 32 bytes a
//   transfer with SMBus I2C block reads, a byte a transfer with neither. In a
//   segment each fetch is one transfer of the three messages above. Without
//   the fast bus a fetch there reads one byte.
// - Written bytes are gathered into aligned 8-byte pages (every 24Cxx from
//   the 24C01A up takes pages of 8) and each page is written in one transfer
//   when its last byte is written, or when the next byte does not follow,
//   a read begins, the segment pointer is addressed or the bus is let go; a
//   failed page write fails the byte written last.
// - Before the next read, each 128-byte block that pages went to is read back;
//   when a paged byte differs (a part with a smaller page buffer), those bytes
//   are written again one byte-data write each, acknowledge polled, and the
//   master's read then reads the part again.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "i2c_bus_decoder.h"
#include "os_error_log.h"
#include "smbus_device.h"

// The time acknowledge polling runs on.
class PollClock {
public:
    virtual ~PollClock() = default;
    virtual std::int64_t now_us() = 0;
    virtual void pause_us(unsigned us) = 0;
};

class SmbusTransport : public I2cTarget {
public:
    // device_name names the device in error lines ("/dev/i2c-3").
    SmbusTransport(SmbusDevice &device, OsErrorLog &log, std::string device_name);

    void on_start() override;
    void on_stop() override;
    bool on_address(std::uint8_t address_byte) override;
    bool on_write(std::uint8_t data) override;
    int on_read() override;
    void on_master_ack(bool ack) override;

    // Turns acknowledge polling on with this clock, or off with null.
    void poll_acknowledge(PollClock *clock) { poll_clock_ = clock; }

    // Before the bus is let go: with polling on and a byte written since the
    // part last answered, waits (by polling) for its write cycle to end, so
    // that the program never ends while the part is still storing a byte.
    void finish();

    static constexpr std::uint8_t write_address = 0xA0;
    static constexpr std::uint8_t read_address = 0xA1;
    static constexpr std::uint8_t segment_address = 0x60;
    static constexpr std::int64_t poll_timeout_us = 25000;
    static constexpr unsigned poll_interval_us = 1000;
    static constexpr unsigned page_size = 8;
    static constexpr unsigned block_size = 128;

private:
    enum class Selected { none, writing, reading, segment_pointer };

    // Result < 0 is a negated errno: reported, and false returned.
    bool kernel_ok(int result);
    // The receive-byte probe, polled when polling is on.
    int probe();
    // A transfer tried again while it fails, a millisecond apart, until 25 ms
    // have passed, when polling is on; once when it is off. Its success
    // ends any write cycle the part was in.
    template <typename Transfer> int polled(Transfer transfer)
    {
        int result = transfer();
        // The clock is read only when the part has not answered yet.
        if (result < 0 && poll_clock_ != nullptr) {
            const std::int64_t first_try = poll_clock_->now_us();
            std::int64_t this_try = first_try;
            while (result < 0 && this_try - first_try < poll_timeout_us) {
                poll_clock_->pause_us(poll_interval_us);
                this_try = poll_clock_->now_us();
                result = transfer();
            }
        }
        if (result >= 0)
            write_pending_ = false;
        return result;
    }
    bool fast() const { return poll_clock_ != nullptr; }
    bool paging() const { return fast() && device_.block_write_limit() >= page_size; }

    // Whether A1h is answered by fetching its first byte, and the master's
    // bytes are then served from what was fetched ahead.
    bool first_byte_answers() const { return fast(); }
    bool reads_ahead() const { return segment_set_ || fast(); }
    bool begin_block_read();
    unsigned first_fetch_length() const;
    // The first count bytes at the offset into ahead_, in one transfer.
    int fetch_first(unsigned count);
    // 60h: the probe of the segment pointer, and its data byte.
    bool select_segment_pointer();
    bool set_segment(std::uint8_t segment);
    // count bytes from offset in the segment set, in one plain I2C transfer.
    int fetch_in_segment(std::uint8_t offset, std::uint8_t *data, unsigned count);
    bool write_paged(std::uint8_t data);
    bool fetch_ahead();
    bool flush_page();
    // Reads count bytes from offset in as few transfers as the adapter allows.
    bool read_range(unsigned offset, unsigned count, std::uint8_t *data);
    // Reads back what pages wrote; bytes that differ are written again.
    bool verify_pages();
    bool rewrite_bytes(unsigned block);

    SmbusDevice &device_;
    OsErrorLog &log_;
    std::string device_name_;
    Selected selected_ = Selected::none;
    bool offset_pending_ = false;
    std::uint8_t offset_ = 0;
    // The segment the master selected, until its STOP.
    bool segment_set_ = false;
    std::uint8_t segment_ = 0;
    PollClock *poll_clock_ = nullptr;
    bool write_pending_ = false;
    // A0h acknowledged on the fast bus before the part answered it.
    bool address_unanswered_ = false;

    // Bytes fetched ahead of the master in this read transaction.
    std::uint8_t ahead_[256] = {};
    unsigned ahead_count_ = 0;
    unsigned ahead_next_ = 0;
    // Bytes the master has read in this transaction.
    unsigned read_count_ = 0;
    // The offset (and segment, -1 for none) of a priming read just made.
    bool primed_ = false;
    std::uint8_t primed_offset_ = 0;
    int primed_segment_ = -1;

    // The page being gathered, and the paged bytes not yet read back.
    std::uint8_t page_[page_size] = {};
    std::uint8_t page_start_ = 0;
    unsigned page_count_ = 0;
    std::uint8_t written_[256] = {};
    std::bitset<256> unverified_;
};
