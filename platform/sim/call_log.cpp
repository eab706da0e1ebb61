/*
 * Formats each record as text and appends it to the buffered file; both register sets of a call
 * pass through the same helpers, which return the position after the last character written.
 */
#include "call_log.h"

#include <cstdint>

namespace {

char *put_word(char *at, const char *name, std::uint16_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    while (*name != '\0')
        *at++ = *name++;
    // Highest digit first, leading zeros kept: 0x004F gives 0, 0, 4, F.
    for (int shift = 12; shift >= 0; shift -= 4)
        *at++ = digits[(value >> shift) & 0xF];
    return at;
}

char *put_registers(char *at, const SciRequest &regs)
{
    at = put_word(at, "AX=", regs.ax);
    at = put_word(at, " BX=", regs.bx);
    at = put_word(at, " CX=", regs.cx);
    return put_word(at, " DX=", regs.dx);
}

} // namespace

void CallLog::call(const SciRequest &in, const SciRequest &out)
{
    // A line takes 72 characters: 5 + 31 + 4 + 31 and the line feed.
    char line[96];
    char *at = line;
    for (const char *text = "call "; *text != '\0'; ++text)
        *at++ = *text;
    at = put_registers(at, in);
    for (const char *text = " -> "; *text != '\0'; ++text)
        *at++ = *text;
    at = put_registers(at, out);
    *at++ = '\n';
    file_.append({line, static_cast<std::size_t>(at - line)});
}

void CallLog::wait(unsigned ms)
{
    file_.append("wait ");
    file_.append(std::to_string(ms));
    file_.append("\n");
}
