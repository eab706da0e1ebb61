#include "edid/set_mode_fields.h"

#include <cstdint>
#include <cstdio>

#include "edid/summary.h"

namespace {

constexpr int preferred = edid_first_descriptor;

void put(EdidBlocks *blocks, int offset, unsigned value)
{
    blocks->block[0].entries[offset] = static_cast<std::int32_t>(value & 0xFFu);
}

} // namespace

// 1 to 255, "WxH".
int read_size_field(const char *value, EditChange *change, char *why, std::size_t size)
{
    unsigned n[2] = {0, 0};
    const char *p = value;
    bool read = true;
    for (int k = 0; k < 2 && read; ++k) {
        int digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 4) {
            n[k] = n[k] * 10 + static_cast<unsigned>(*p++ - '0');
            ++digits;
        }
        read = digits > 0 && n[k] >= 1 && n[k] <= 255 && *p == (k == 0 ? 'x' : '\0');
        if (k == 0 && read)
            ++p;
    }
    if (!read) {
        std::snprintf(why, size, "size takes WIDTHxHEIGHT in cm, each 1 to 255 (53x30)");
        return 1;
    }
    change->width_cm = n[0];
    change->height_cm = n[1];
    return 0;
}

// Descriptor 1 holds a timing when its pixel clock is not 0.
void set_screen_size(const EditChange *change, EdidBlocks *blocks)
{
    put(blocks, 21, change->width_cm);
    put(blocks, 22, change->height_cm);
    if (blocks->block[0].entries[preferred] == 0 && blocks->block[0].entries[preferred + 1] == 0)
        return;
    const unsigned width_mm = change->width_cm * 10;
    const unsigned height_mm = change->height_cm * 10;
    put(blocks, preferred + 12, width_mm);
    put(blocks, preferred + 13, height_mm);
    put(blocks, preferred + 14, ((width_mm >> 8) << 4) | (height_mm >> 8));
}
