/*
 * Works out call lists without running anything: commands break down into start, stop and bytes,
 * bytes into bits, and each bit into a fixed group of line operations appended to one vector. The
 * current step and offset are shared state that is stamped on every entry, so enter() must come
 * before the calls it labels. Order carries meaning, since the sweep test takes entry k - 1 as the
 * k-th call of a run. The update and patch lists differ only in the bytes they write.
 */
#include "update_call_model.h"

#include "expected_output.h"

#include <span>

namespace {

// The sweep test compares these values with BX of each logged call.
constexpr std::uint16_t capabilities = 0x10;
constexpr std::uint16_t begin_control = 0x11;
constexpr std::uint16_t end_control = 0x12;
constexpr std::uint16_t scl = 0x13;
constexpr std::uint16_t sda = 0x14;
constexpr std::uint16_t sample_sda = 0x16;

const std::string sda_read_error = "SDA read error\n";

// Appends the calls of each bus element as the run makes them.
class CallModel {
public:
    std::vector<ModelCall> calls;

    // Leaving out the offset resets it to -1, so the read-back does not inherit offset 127 from
    // the last byte written.
    void enter(RunStep step, int offset = -1)
    {
        step_ = step;
        offset_ = offset;
    }

    void open()
    {
        checked(capabilities, -1, "fatal error on request for capabilities\n");
        checked(begin_control, -1, "failure attempting to begin DDC control\n");
        checked(scl, 1, "failure attempting to set SCL hi on open\n");
        checked(sda, 1, "failure attempting to set SDA hi on open\n");
        checked(sample_sda, 0, "failure attempting to read SDA on open\n");
    }

    void close()
    {
        unchecked(scl, 1);
        unchecked(sda, 1);
        unchecked(end_control, -1);
    }

    // SDA falls while SCL is high, which is the I2C start condition. Raising both lines first lets
    // the same four calls serve as a repeated start.
    void start()
    {
        checked(sda, 1, "failure attempting to set SDA hi on start bit\n");
        checked(scl, 1, "failure attempting to set SCL hi on start bit\n");
        checked(sda, 0, "failure attempting to set SDA lo on start bit\n");
        checked(scl, 0, "failure attempting to set SCL lo on start bit\n");
    }

    // SCL goes low and high again with SDA held low, so the last call, SDA rising under a high
    // SCL, is the stop condition.
    void stop()
    {
        checked(sda, 0, "failure attempting to set SDA lo on stop bit\n");
        checked(scl, 0, "failure attempting to set SCL lo on stop bit\n");
        checked(scl, 1, "failure attempting to set SCL hi on stop bit\n");
        checked(sda, 1, "failure attempting to set SDA hi on stop bit\n");
    }

    // A written bit inside a byte the master sends: every failure ends it.
    void write_bit(int bit) { bit_calls(bit, FailureEffect::ends_step); }

    // The master's acknowledge after a byte it reads: a failure fails the byte.
    void master_acknowledge(int bit) { bit_calls(bit, FailureEffect::ends_step); }

    // The slave's acknowledge: a failed read of it fails the byte.
    void read_acknowledge() { read_bit(FailureEffect::ends_step); }

    // A data bit: a failure prints its message and fails the byte.
    void read_data_bit() { read_bit(FailureEffect::ends_step); }

    // Sends the low eight bits, highest first: 0xA0 goes out as 1,0,1,0,0,0,0,0. That is 8 * 4
    // calls and 5 for the acknowledge, 37 in all.
    void write_byte(int value)
    {
        for (int i = 0; i < 8; ++i)
            write_bit((value >> (7 - i)) & 1);
        read_acknowledge();
    }

    void read_byte(bool last)
    {
        for (int i = 0; i < 8; ++i)
            read_data_bit();
        // A 1 after the last byte tells the slave to stop sending; a 0 asks for the next one. A
        // byte read costs 8 * 5 + 4 = 44 calls.
        master_acknowledge(last ? 1 : 0);
    }

    void read_command()
    {
        // Two transactions, of 1 and then 128 bytes, each setting offset 0 again. One takes 4 + 37
        // + 37 + 4 + 37 + 44 * bytes + 4 calls, so 167 + 5,755 = 5,922 together.
        for (int bytes : {1, 128}) {
            start();
            write_byte(0xA0);
            write_byte(0x00);
            start();
            write_byte(0xA1);
            for (int i = 0; i < bytes; ++i)
                read_byte(i == bytes - 1);
            stop();
        }
    }

    // One single-byte write transaction per byte, from offset 0 on.
    void write_command(std::span<const std::uint8_t> bytes)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const int offset = static_cast<int>(i);
            enter(RunStep::write, offset);
            start();
            write_byte(0xA0);
            write_byte(offset);
            write_byte(bytes[i]);
            stop();
        }
    }

private:
    void add(std::uint16_t subfunction, int level, FailureEffect effect, std::string message)
    {
        calls.push_back({step_, offset_, subfunction, level, effect, std::move(message)});
    }

    void checked(std::uint16_t subfunction, int level, const char *message)
    {
        add(subfunction, level, FailureEffect::ends_step, message);
    }

    void unchecked(std::uint16_t subfunction, int level)
    {
        add(subfunction, level, FailureEffect::goes_on, "");
    }

    void bit_calls(int bit, FailureEffect effect)
    {
        // The data level is set before the clock pulse and SDA returns low after it. The message
        // is empty, so a failure here shows only in the step's own summary.
        add(sda, bit, effect, "");
        add(scl, 1, effect, "");
        add(scl, 0, effect, "");
        add(sda, 0, effect, "");
    }

    // Every line operation of a read bit is checked and prints the read
    // error.
    void read_bit(FailureEffect effect)
    {
        // SDA is raised first to release the line, so that the slave can drive it while SCL is
        // high.
        add(sda, 1, effect, sda_read_error);
        add(scl, 1, effect, sda_read_error);
        add(sample_sda, 0, effect, sda_read_error);
        add(scl, 0, effect, sda_read_error);
        add(sda, 0, effect, sda_read_error);
    }

    RunStep step_ = RunStep::open;
    int offset_ = -1;
};

} // namespace

std::vector<ModelCall> model_update_calls(const EdidBytes &file)
{
    CallModel model;
    model.enter(RunStep::open);
    model.open();
    model.enter(RunStep::first_read);
    model.read_command();
    // No enter() here, as write_command labels each byte with its own offset. The full list has 4
    // + 5,922 + 128 * 119 + 5,922 + 3 = 27,083 calls.
    model.write_command(file);
    model.enter(RunStep::read_back);
    model.read_command();
    model.enter(RunStep::close);
    model.close();
    return model.calls;
}

std::vector<ModelCall> model_patch_calls()
{
    CallModel model;
    model.enter(RunStep::open);
    model.open();
    model.enter(RunStep::first_read);
    model.read_command();
    model.write_command(edid_header_bytes);
    model.enter(RunStep::read_back);
    model.read_command();
    model.enter(RunStep::close);
    model.close();
    return model.calls;
}

const char *step_name(RunStep step)
{
    switch (step) {
    case RunStep::open: return "open";
    case RunStep::first_read: return "first read";
    case RunStep::write: return "write";
    case RunStep::read_back: return "read-back";
    case RunStep::close: return "close";
    }
    // Reached only for a value that matches no enumerator.
    return "?";
}
