// The timing, modeline and size fields of --set on any value, made in a new
// block and in the virtual display's built-in one. The input's first byte
// picks the field and the block, the rest is the value. Whatever the value,
// a field that is taken leaves descriptor 1 holding exactly the mode it
// read, inside the widened range limits, and a refused one changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "builtin_edid.h"
#include "edid/mode_timing.h"
#include "edid/new_edid.h"
#include "edid/set_fields.h"

namespace {

EdidBlocks blocks;

unsigned at(int offset)
{
    return static_cast<unsigned>(blocks.block[0].entries[offset]) & 0xFFu;
}

void load_block(bool fresh)
{
    if (fresh) {
        make_new_edid(&blocks);
        return;
    }
    blocks = EdidBlocks{};
    blocks.count = 1;
    const EdidImage &image = builtin_edid(0);
    for (int i = 0; i < 128; ++i)
        blocks.block[0].entries[i] = image[static_cast<std::size_t>(i)];
}

// Descriptor 1 read back as a mode.
ModeTiming descriptor_mode()
{
    const int d = 54;
    ModeTiming t{};
    t.clock_khz = (at(d) | at(d + 1) << 8) * 10u;
    t.h_active = at(d + 2) | (at(d + 4) >> 4) << 8;
    const unsigned h_blank = at(d + 3) | (at(d + 4) & 0x0Fu) << 8;
    t.v_active = at(d + 5) | (at(d + 7) >> 4) << 8;
    const unsigned v_blank = at(d + 6) | (at(d + 7) & 0x0Fu) << 8;
    t.h_front = at(d + 8) | (at(d + 11) >> 6) << 8;
    t.h_sync = at(d + 9) | ((at(d + 11) >> 4) & 3u) << 8;
    t.v_front = (at(d + 10) >> 4) | ((at(d + 11) >> 2) & 3u) << 4;
    t.v_sync = (at(d + 10) & 0x0Fu) | (at(d + 11) & 3u) << 4;
    t.h_back = h_blank - t.h_front - t.h_sync;
    t.v_back = v_blank - t.v_front - t.v_sync;
    t.interlaced = (at(d + 17) & 0x80u) != 0;
    t.v_positive = (at(d + 17) & 0x04u) != 0;
    t.h_positive = (at(d + 17) & 0x02u) != 0;
    return t;
}

bool same_mode(const ModeTiming &a, const ModeTiming &b)
{
    return a.clock_khz == b.clock_khz && a.h_active == b.h_active && a.h_front == b.h_front &&
           a.h_sync == b.h_sync && a.h_back == b.h_back && a.v_active == b.v_active &&
           a.v_front == b.v_front && a.v_sync == b.v_sync && a.v_back == b.v_back &&
           a.interlaced == b.interlaced && a.h_positive == b.h_positive && a.v_positive == b.v_positive;
}

// The range limits descriptor, where the block has one, holds the mode.
bool inside_limits(const ModeTiming &t)
{
    for (int d = 72; d < 126; d += 18) {
        if (at(d) != 0 || at(d + 1) != 0 || at(d + 3) != 0xFD)
            continue;
        const unsigned flags = at(d + 4);
        const unsigned min_v = at(d + 5) + (flags & 1u ? 255u : 0u),
                       max_v = at(d + 6) + (flags & 2u ? 255u : 0u);
        const unsigned min_h = at(d + 7) + (flags & 4u ? 255u : 0u),
                       max_h = at(d + 8) + (flags & 8u ? 255u : 0u);
        const TimingRates r = timing_rates(&t);
        if (min_v > r.v_hz_low || max_v < r.v_hz_high || min_h > r.h_khz_low || max_h < r.h_khz_high ||
            at(d + 9) * 10000u < t.clock_khz)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The refusals are not looked at; libFuzzer reports on stderr.
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char *const fields[] = {"timing=", "modeline=", "size="};
    std::string word = fields[data[0] % 3];
    word.append(reinterpret_cast<const char *>(data + 1), size - 1);
    word = word.substr(0, std::strlen(word.c_str()));
    load_block((data[0] & 0x10u) != 0);
    const EdidBlocks before = blocks;
    EditChange change{};
    if (parse_edit_change(word.c_str(), &change) != 0)
        return 0;
    const int status = apply_edit_change(&change, &blocks);
    if (status != 0) {
        if (status != 1 || std::memcmp(&before, &blocks, sizeof blocks) != 0)
            std::abort();
        return 0;
    }
    if (change.field == edit_size) {
        if (at(21) != change.width_cm || at(22) != change.height_cm)
            std::abort();
        return 0;
    }
    const ModeTiming read = descriptor_mode();
    if (!same_mode(read, change.timing) || !inside_limits(read))
        std::abort();
    return 0;
}
