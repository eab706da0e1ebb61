/*
 * Each device transfer follows one order: its text is built, failure() logs it and consults the
 * fail_with hook, and only then are limits checked and the EEPROM touched. Memory, address counter
 * and log live in the FakeKernel, which devices hold by reference, so devices opened one after
 * another see the same state. FakeOpener hands out such devices, optionally tied to a locked node
 * file. The device's transfer calls report errors as negative errno values, while failure() and
 * perform() return them positive.
 */
#include "fake_kernel.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "address_in_use.h"
#include "bus_lock.h"

std::string FakeKernel::log() const
{
    std::string text;
    for (const auto &t : transfers)
        text += (text.empty() ? "" : "; ") + t;
    return text;
}

FakeSmbusDevice::FakeSmbusDevice(FakeKernel &kernel, int node_fd) : kernel_(kernel), node_fd_(node_fd) {}

FakeSmbusDevice::~FakeSmbusDevice()
{
    if (node_fd_ >= 0)
        ::close(node_fd_);
}

int FakeSmbusDevice::failure(const std::string &transfer)
{
    // Logged before the hook is asked, so a refused transfer still shows in the log. The hook
    // matches on this same text, so changing a format string changes what hooks and expected logs
    // must spell.
    kernel_.transfers.push_back(transfer);
    return kernel_.fail_with ? kernel_.fail_with(transfer) : 0;
}

int FakeSmbusDevice::receive_byte()
{
    if (const int err = failure("receive"))
        return -err;
    // The counter is eight bits wide, so it wraps from FFh to 00h and the index stays inside the
    // 256 bytes.
    return kernel_.memory[kernel_.pointer++];
}

int FakeSmbusDevice::read_byte_data(std::uint8_t command)
{
    char text[16];
    std::snprintf(text, sizeof text, "read %02X", command);
    if (const int err = failure(text))
        return -err;
    // The counter is left one past the byte read: after a read of 05h, receive_byte() returns the
    // byte at 06h.
    kernel_.pointer = command;
    return kernel_.memory[kernel_.pointer++];
}

int FakeSmbusDevice::write_byte_data(std::uint8_t command, std::uint8_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "write %02X %02X", command, value);
    if (const int err = failure(text))
        return -err;
    // A protected part still reports success and moves its counter, so a caller can notice only by
    // reading back.
    if (!kernel_.write_protect)
        kernel_.memory[command] = value;
    kernel_.pointer = static_cast<std::uint8_t>(command + 1);
    return 0;
}

int FakeSmbusDevice::read_block(std::uint8_t offset, std::uint8_t *data, unsigned count)
{
    char text[32];
    std::snprintf(text, sizeof text, "read block %02X %u", offset, count);
    if (const int err = failure(text))
        return -err;
    // A limit of 0 refuses every block. The attempt has already been logged by then.
    if (count == 0 || count > kernel_.block_read_limit)
        return -EINVAL;
    kernel_.pointer = offset;
    for (unsigned i = 0; i < count; ++i)
        data[i] = kernel_.memory[kernel_.pointer++];
    return static_cast<int>(count);
}

int FakeSmbusDevice::write_block(std::uint8_t offset, const std::uint8_t *data, unsigned count)
{
    char text[32];
    std::snprintf(text, sizeof text, "write block %02X %u", offset, count);
    if (const int err = failure(text))
        return -err;
    if (count == 0 || count > kernel_.block_write_limit)
        return -EINVAL;
    const unsigned page = kernel_.page_buffer;
    // The write stays within the page that holds offset. With pages of 8, offset 06h and count 4,
    // base is 0 and the bytes land at 06h, 07h, 00h and 01h, leaving the counter at 02h. With
    // pages of 4, eight bytes from 00h put the last four over the first four. The page size must
    // not be 0, and must divide 256 for the index to stay inside memory.
    const unsigned base = offset / page * page;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned at = base + (offset % page + i) % page;
        if (!kernel_.write_protect)
            kernel_.memory[at] = data[i];
    }
    kernel_.pointer = static_cast<std::uint8_t>(base + (offset % page + count) % page);
    return 0;
}

int FakeSmbusDevice::plain_transfer(const I2cMessage *messages, unsigned count)
{
    std::string text = "i2c";
    for (unsigned i = 0; i < count; ++i) {
        char one[16];
        std::snprintf(one, sizeof one, " [%02X %s", messages[i].address, messages[i].read ? "r" : "w");
        text += one;
        if (messages[i].read) {
            text += " " + std::to_string(messages[i].length);
        } else {
            for (unsigned b = 0; b < messages[i].length; ++b) {
                std::snprintf(one, sizeof one, " %02X", messages[i].data[b]);
                text += one;
            }
        }
        text += "]";
    }
    // The whole transaction is one log entry and one decision of the hook, taken before any
    // message has an effect.
    if (const int err = failure(text))
        return -err;
    if (!kernel_.plain_i2c)
        return -EOPNOTSUPP;
    // Every transfer begins in segment 0; its STOP returns the pointer there.
    unsigned segment = 0;
    // The first failing message ends the transfer, but a counter moved by earlier messages stays
    // moved.
    for (unsigned i = 0; i < count; ++i)
        if (const int err = perform(messages[i], segment))
            return -err;
    return 0;
}

// One message of a plain transfer; an errno when it fails. Writes are the
// single bytes the real device allows: a segment to 30h, an offset to 50h.
int FakeSmbusDevice::perform(const I2cMessage &message, unsigned &segment)
{
    if (message.length == 0 || (!message.read && message.length != 1))
        return EINVAL;
    if (message.address == 0x30) {
        if (!kernel_.segment_pointer || message.read)
            return ENXIO;
        segment = message.data[0];
        return 0;
    }
    if (message.address != 0x50)
        return ENXIO;
    if (!message.read) {
        kernel_.pointer = message.data[0];
        return 0;
    }
    const auto &upper = kernel_.upper_segments;
    const std::array<std::uint8_t, 256> *memory = &kernel_.memory;
    // Segment 1 is upper_segments[0]. A segment past the last one leaves no memory to read, so the
    // loop below yields FFh and the counter stands still.
    if (segment > 0)
        memory = segment <= upper.size() ? &upper[segment - 1] : nullptr;
    for (unsigned i = 0; i < message.length; ++i)
        message.data[i] = memory != nullptr ? (*memory)[kernel_.pointer++] : 0xFF;
    return 0;
}

FakeOpener::FakeOpener(FakeKernel &kernel) : kernel_(kernel) {}

SmbusOpenResult FakeOpener::open(unsigned adapter)
{
    opened.push_back(adapter);
    if (!refuse_with.empty())
        return {nullptr, refuse_with};
    int fd = -1;
    if (!node_file.empty()) {
        fd = ::open(node_file.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return {nullptr, "cannot open the stand-in node"};
    }
    // Without a node file there is no descriptor and so nothing to lock. An empty string means
    // success here, and the bind error is considered only once the lock is held.
    std::string failure = fd >= 0 ? lock_bus(fd) : std::string();
    if (failure.empty() && bind_error != 0)
        failure = bind_failure_reason(bind_error, devices_folder, adapter);
    if (!failure.empty()) {
        // No device exists yet to own the descriptor, so it is closed here; on success the
        // device's destructor closes it.
        if (fd >= 0)
            ::close(fd);
        return {nullptr, failure};
    }
    return {std::make_unique<FakeSmbusDevice>(kernel_, fd), {}};
}
