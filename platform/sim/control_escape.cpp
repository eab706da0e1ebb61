/*
 * Copies text byte by byte, replacing control characters with printable escapes; only the two-byte
 * C1 forms need a look at the following byte.
 */
#include "control_escape.h"

#include <cstdio>

namespace {

void append_code(std::string &out, const char *format, unsigned code)
{
    char text[8];
    std::snprintf(text, sizeof text, format, code);
    out += text;
}

bool is_c1_lead(std::string_view text, std::size_t i)
{
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

} // namespace

std::string escape_controls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            append_code(out, "\\x%02x", byte);
        } else if (is_c1_lead(text, i)) {
            ++i;
            append_code(out, "\\u%04x", static_cast<unsigned char>(text[i]));
        } else {
            out += text[i];
        }
    }
    return out;
}
