/*
 * Copies each listed output into a zeroed fixed-size record and passes its address to the
 * callback; the record lives for one turn of the loop, so the pointer is good only during that
 * call.
 */
#include "listed_output.h"

#include <algorithm>
#include <cstring>

namespace {

template <std::size_t N> void copy_name(char (&field)[N], const std::string &name)
{
    const std::size_t length = std::min(name.size(), N - 1);
    std::memcpy(field, name.data(), length);
    field[length] = '\0';
}

} // namespace

PlatformOutput platform_output_of(const ListedOutput &listed)
{
    PlatformOutput output{};
    output.number = listed.number;
    copy_name(output.connector, listed.connector);
    copy_name(output.adapter, listed.adapter);
    output.state = listed.state;
    output.unlinked = listed.unlinked;
    output.edid_length = listed.edid.size();
    const std::size_t kept = std::min(listed.edid.size(), sizeof output.edid);
    std::copy_n(listed.edid.begin(), kept, output.edid);
    const std::size_t extensions = std::min<std::size_t>(listed.edid.size() / 128, 256);
    // Block 0 is skipped, so block k lands in slot k - 1: 384 bytes make 3 blocks and fill slots 0
    // and 1. A partial last block is not counted.
    for (std::size_t k = 1; k < extensions; ++k) {
        output.extension_kinds[k - 1][0] = listed.edid[k * 128];
        output.extension_kinds[k - 1][1] = listed.edid[k * 128 + 1];
    }
    return output;
}

void show_listed_outputs(const std::vector<ListedOutput> &outputs, PlatformOutputShow show)
{
    for (const ListedOutput &listed : outputs) {
        const PlatformOutput output = platform_output_of(listed);
        show(&output);
    }
}
