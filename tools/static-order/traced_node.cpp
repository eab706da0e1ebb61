// The i2c-dev node for a traced copy of the static program, on the tests'
// stand-in (tests/linux/i2c_dev_fake.h, the copy linked with the system calls
// wrapped), so that the run opens and uses /dev/i2c-N as on a real kernel:
// the node is the file named by DDCEDID_TRACE_NODE, the adapter i2c-stub's
// (byte, byte-data and 32-byte I2C block transfers) or, with
// DDCEDID_TRACE_ADAPTER=i2c, a graphics card's DDC bus (plain I2C). The
// EEPROM holds a base block whose checksum is right.
#include <cstdlib>
#include <cstring>

#include "fake_kernel.h"
#include "i2c_dev_fake.h"

extern "C" {
#include <linux/i2c.h>
}

namespace {

constexpr unsigned long plain_i2c = I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL;
constexpr unsigned long i2c_stub = I2C_FUNC_SMBUS_QUICK | I2C_FUNC_SMBUS_BYTE | I2C_FUNC_SMBUS_BYTE_DATA |
                                   I2C_FUNC_SMBUS_WORD_DATA | I2C_FUNC_SMBUS_I2C_BLOCK;

FakeKernel kernel;
I2cDevFake node;

struct TracedNode {
    TracedNode()
    {
        const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        std::memcpy(kernel.memory.data(), header, sizeof header);
        unsigned sum = 0;
        for (unsigned i = 8; i < 127; ++i)
            kernel.memory[i] = static_cast<std::uint8_t>(i * 7);
        for (unsigned i = 0; i < 127; ++i)
            sum += kernel.memory[i];
        kernel.memory[127] = static_cast<std::uint8_t>(256 - (sum & 0xFF));

        const char *kind = std::getenv("DDCEDID_TRACE_ADAPTER");
        kernel.plain_i2c = kind != nullptr && std::strcmp(kind, "i2c") == 0;
        kernel.block_read_limit = kernel.block_write_limit = kernel.plain_i2c ? 256 : 32;
        node.functions = kernel.plain_i2c ? plain_i2c : i2c_stub;
        const char *file = std::getenv("DDCEDID_TRACE_NODE");
        node.kernel = &kernel;
        node.node_file = file != nullptr ? file : "";
        i2c_dev_fake = &node;
    }
} traced_node;

} // namespace
