// The i2c-dev character device as the kernel presents it to libi2c, for a
// test executable linked with the system calls wrapped (-Wl,--wrap=open,...):
// opening /dev/i2c-N opens a plain file that stands for the node, and the
// ioctls on it (I2C_FUNCS, I2C_SLAVE, I2C_SMBUS, I2C_RDWR) are served by a
// FakeSmbusDevice on a FakeKernel, so that the fake kernel's log shows the
// transfers the adapter would make. Every other call goes to the system.
//
// As a kernel does, a transfer the adapter's functionality lacks fails with
// EOPNOTSUPP: an SMBus adapter gets no I2C_RDWR, one without I2C block
// transfers no block.
#pragma once

#include <string>
#include <vector>

#include "fake_kernel.h"

struct I2cDevFake {
    FakeKernel *kernel = nullptr;
    std::string node_file; // stands for every /dev/i2c-N; "" : no such node
    // What fstat says the open node is.
    bool character_device = true;
    unsigned major = 89;
    int minor = -1;                // -1: the adapter number the path names
    unsigned long functions = 0;   // I2C_FUNCS
    int funcs_error = 0;           // errno for I2C_FUNCS, 0 to answer
    int slave_error = 0;           // errno for I2C_SLAVE, 0 to bind
    unsigned block_read_short = 0; // an SMBus block read returns this many bytes fewer
    // Every request on a node: "open /dev/i2c-3", "funcs", "slave 50",
    // "smbus read byte", "smbus read byte-data 05", "smbus write byte-data 05",
    // "smbus read i2c-block 00 32", "smbus write i2c-block 08 8",
    // "rdwr [50 w 1] [50 r 128]", "close".
    std::vector<std::string> requests;
    int open_nodes = 0; // nodes open now
};

// The fake the wrapped calls serve; null: every call goes to the system.
extern I2cDevFake *i2c_dev_fake;
