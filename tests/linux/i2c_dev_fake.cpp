/*
 * Serves the open, close, fstat and ioctl calls of the linked program for fake i2c nodes, and
 * passes calls on other descriptors and paths to the system. Opening a node path records its
 * descriptor in a file-wide list, and the other wrappers look the descriptor up there to decide
 * who answers. An ioctl is logged, checked against the configured functionality where it is a
 * transfer, and turned into a FakeSmbusDevice call whose negative result becomes -1 with errno.
 * The fake must be installed before a node is opened and stay installed until it is closed.
 */
#include "i2c_dev_fake.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

extern "C" {
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
}

I2cDevFake *i2c_dev_fake = nullptr;

extern "C" {
// The linker's --wrap option binds these names to the system's own functions, and sends the
// program's calls to the __wrap_ ones below.
int __real_open(const char *path, int flags, ...);
int __real_open64(const char *path, int flags, ...);
int __real_close(int fd);
int __real_ioctl(int fd, unsigned long request, ...);
int __real_fstat(int fd, struct stat *st);
int __real_fstat64(int fd, struct stat64 *st);
}

namespace {

// The fake nodes open now, by descriptor, with the adapter each names.
struct OpenNode {
    int fd;
    unsigned adapter;
};
std::vector<OpenNode> nodes;

const OpenNode *node_of(int fd)
{
    // With no fake installed no descriptor counts as a node, so a close made then leaves its entry
    // in the list.
    if (i2c_dev_fake == nullptr)
        return nullptr;
    for (const OpenNode &n : nodes)
        if (n.fd == fd)
            return &n;
    return nullptr;
}

// The adapter of "/dev/i2c-N", or -1.
long adapter_of(const char *path)
{
    unsigned n = 0;
    int end = 0;
    // %n stores how many characters were consumed and does not add to sscanf's result, hence the
    // comparison with 1. The check for the terminator turns away a path such as "/dev/i2c-3x".
    if (std::sscanf(path, "/dev/i2c-%u%n", &n, &end) == 1 && path[end] == '\0')
        return n;
    return -1;
}

int fail(int err)
{
    errno = err;
    return -1;
}

std::string hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

int open_node(const char *path, int flags, mode_t mode, int (*real)(const char *, int, ...))
{
    const long adapter = i2c_dev_fake != nullptr ? adapter_of(path) : -1;
    // Other paths are neither logged nor altered.
    if (adapter < 0)
        return real(path, flags, mode);
    i2c_dev_fake->requests.push_back(std::string("open ") + path);
    if (i2c_dev_fake->node_file.empty())
        return fail(ENOENT);
    // The real open supplies a genuine descriptor, so it can be locked and closed like any other.
    // The caller's flags apply to the node file.
    const int fd = real(i2c_dev_fake->node_file.c_str(), flags, mode);
    if (fd >= 0) {
        nodes.push_back({fd, static_cast<unsigned>(adapter)});
        ++i2c_dev_fake->open_nodes;
    }
    return fd;
}

bool has(unsigned long functions)
{
    // Every requested bit must be offered, not just one of them.
    return (i2c_dev_fake->functions & functions) == functions;
}

// The result of a FakeSmbusDevice call as an ioctl's: -1 with errno.
int answer(int result)
{
    // Counts and other non-negative results collapse to 0; data travels back through the caller's
    // buffers.
    return result < 0 ? fail(-result) : 0;
}

int smbus(FakeSmbusDevice &device, i2c_smbus_ioctl_data *call)
{
    const bool read = call->read_write == I2C_SMBUS_READ;
    const std::string way = read ? "read" : "write";
    i2c_smbus_data *data = call->data;
    switch (call->size) {
    case I2C_SMBUS_BYTE:
        i2c_dev_fake->requests.push_back("smbus " + way + " byte");
        // Only the receive direction is served; a byte written without a command is refused
        // whatever the functionality says.
        if (!read || !has(I2C_FUNC_SMBUS_READ_BYTE))
            return fail(EOPNOTSUPP);
        if (const int got = device.receive_byte(); got < 0)
            return answer(got);
        else
            data->byte = static_cast<__u8>(got);
        return 0;
    case I2C_SMBUS_BYTE_DATA:
        i2c_dev_fake->requests.push_back("smbus " + way + " byte-data " + hex(call->command));
        if (!has(read ? I2C_FUNC_SMBUS_READ_BYTE_DATA : I2C_FUNC_SMBUS_WRITE_BYTE_DATA))
            return fail(EOPNOTSUPP);
        if (!read)
            return answer(device.write_byte_data(call->command, data->byte));
        if (const int got = device.read_byte_data(call->command); got < 0)
            return answer(got);
        else
            data->byte = static_cast<__u8>(got);
        return 0;
    case I2C_SMBUS_I2C_BLOCK_BROKEN:
    case I2C_SMBUS_I2C_BLOCK_DATA: {
        // block[0] carries the length and the bytes start at block[1], in both directions.
        const unsigned count = data->block[0];
        i2c_dev_fake->requests.push_back("smbus " + way + " i2c-block " + hex(call->command) + " " +
                                         std::to_string(count));
        // A count of 0 or above the SMBus maximum of 32 gives EINVAL even when the adapter lacks
        // block transfers; a valid count then gives EOPNOTSUPP. The FakeKernel's own block limits
        // are applied afterwards by the device, so a test must set both.
        if (!has(read ? I2C_FUNC_SMBUS_READ_I2C_BLOCK : I2C_FUNC_SMBUS_WRITE_I2C_BLOCK) || count == 0 ||
            count > I2C_SMBUS_BLOCK_MAX)
            return fail(count == 0 || count > I2C_SMBUS_BLOCK_MAX ? EINVAL : EOPNOTSUPP);
        if (!read)
            return answer(device.write_block(call->command, data->block + 1, count));
        const int got = device.read_block(call->command, data->block + 1, count);
        if (got < 0)
            return answer(got);
        // Only the reported length shrinks; the bytes have all been copied. The min keeps the
        // unsigned subtraction from wrapping: 32 bytes read with a shortfall of 40 report 0.
        data->block[0] = static_cast<__u8>(
            static_cast<unsigned>(got) -
            std::min<unsigned>(i2c_dev_fake->block_read_short, static_cast<unsigned>(got)));
        return 0;
    }
    default:
        i2c_dev_fake->requests.push_back("smbus " + way + " size " + std::to_string(call->size));
        return fail(EOPNOTSUPP);
    }
}

// A plain transfer: the offset-then-read and offset-and-bytes shapes of the
// EEPROM are its block transfers, anything else goes as it is.
int rdwr(FakeSmbusDevice &device, i2c_rdwr_ioctl_data *call)
{
    std::string text = "rdwr";
    for (unsigned i = 0; i < call->nmsgs; ++i) {
        const i2c_msg &m = call->msgs[i];
        text += " [" + hex(m.addr) + ((m.flags & I2C_M_RD) != 0 ? " r " : " w ") + std::to_string(m.len) + "]";
    }
    // Logged with lengths only, and before the functionality check, so refused transfers appear
    // too.
    i2c_dev_fake->requests.push_back(text);
    if (!has(I2C_FUNC_I2C))
        return fail(EOPNOTSUPP);
    const i2c_msg *m = call->msgs;
    const bool offset_first = call->nmsgs >= 1 && m[0].addr == 0x50 && (m[0].flags & I2C_M_RD) == 0;
    // The first byte is the offset, so a message of 9 bytes is a block write of 8. A lone offset
    // byte has nothing to store and goes on as a plain transfer.
    if (call->nmsgs == 1 && offset_first && m[0].len > 1)
        return answer(device.write_block(m[0].buf[0], m[0].buf + 1, m[0].len - 1u));
    // Both shapes fall under the FakeKernel's block limits, whereas a transfer that begins with a
    // segment write to 30h goes to plain_transfer() and needs plain_i2c set.
    if (call->nmsgs == 2 && offset_first && m[0].len == 1 && m[1].addr == 0x50 && (m[1].flags & I2C_M_RD) != 0) {
        const int got = device.read_block(m[0].buf[0], m[1].buf, m[1].len);
        return got < 0 ? answer(got) : 0;
    }
    I2cMessage messages[8];
    // The bound of the array above; it must be checked before the copy.
    if (call->nmsgs > 8)
        return fail(EINVAL);
    for (unsigned i = 0; i < call->nmsgs; ++i)
        messages[i] = {static_cast<std::uint8_t>(m[i].addr), (m[i].flags & I2C_M_RD) != 0, m[i].buf, m[i].len};
    return answer(device.plain_transfer(messages, call->nmsgs));
}

// An fstat of a fake node reports the character device the fake says it is.
template <typename Stat> int as_node(int fd, int result, Stat *st)
{
    const OpenNode *node = node_of(fd);
    // A failed fstat left nothing to adjust. With character_device off, the caller sees the plain
    // node file as it is.
    if (result == 0 && node != nullptr && i2c_dev_fake->character_device) {
        st->st_mode = S_IFCHR | 0660;
        const unsigned minor = i2c_dev_fake->minor < 0 ? node->adapter
                                                       : static_cast<unsigned>(i2c_dev_fake->minor);
        st->st_rdev = makedev(i2c_dev_fake->major, minor);
    }
    return result;
}

} // namespace

extern "C" {

int __wrap_open(const char *path, int flags, ...)
{
    // The mode stays 0 when no creating flag is given; it is passed on all the same, and open
    // ignores it then.
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return open_node(path, flags, mode, __real_open);
}

int __wrap_open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return open_node(path, flags, mode, __real_open64);
}

int __wrap_close(int fd)
{
    // The entry is removed before the real close, because the system may hand the same number to
    // the next open, which would then be mistaken for a node.
    if (node_of(fd) != nullptr) {
        i2c_dev_fake->requests.push_back("close");
        --i2c_dev_fake->open_nodes;
        std::erase_if(nodes, [fd](const OpenNode &n) { return n.fd == fd; });
    }
    return __real_close(fd);
}

int __wrap_fstat(int fd, struct stat *st)
{
    return as_node(fd, __real_fstat(fd, st), st);
}

int __wrap_fstat64(int fd, struct stat64 *st)
{
    return as_node(fd, __real_fstat64(fd, st), st);
}

int __wrap_ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    // I2C_SLAVE passes the address itself in this argument, the other requests a pointer.
    void *arg = va_arg(args, void *);
    va_end(args);
    if (node_of(fd) == nullptr)
        return __real_ioctl(fd, request, arg);
    I2cDevFake &fake = *i2c_dev_fake;
    // Built anew for each request, which loses nothing since the EEPROM's state is in the
    // FakeKernel. It is given no descriptor, so its destructor closes none. The kernel pointer
    // must be set before any ioctl on a node, even I2C_FUNCS.
    FakeSmbusDevice device(*fake.kernel);
    switch (request) {
    case I2C_FUNCS:
        fake.requests.push_back("funcs");
        if (fake.funcs_error != 0)
            return fail(fake.funcs_error);
        *static_cast<unsigned long *>(arg) = fake.functions;
        return 0;
    case I2C_SLAVE:
    case I2C_SLAVE_FORCE:
        // The address is logged but not kept: SMBus calls reach the same EEPROM whichever address
        // was bound.
        fake.requests.push_back(std::string(request == I2C_SLAVE ? "slave " : "slave-force ") +
                                hex(static_cast<unsigned>(reinterpret_cast<unsigned long>(arg))));
        return fake.slave_error != 0 ? fail(fake.slave_error) : 0;
    case I2C_SMBUS: return smbus(device, static_cast<i2c_smbus_ioctl_data *>(arg));
    case I2C_RDWR: return rdwr(device, static_cast<i2c_rdwr_ioctl_data *>(arg));
    default: fake.requests.push_back("ioctl " + std::to_string(request)); return fail(ENOTTY);
    }
}

} // extern "C"
