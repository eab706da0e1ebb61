/*
 * Turns an EEPROM image into blank-separated hexadecimal text and back. Reading stops at the first
 * bad token and checks the total size only once the whole text has been read.
 */
#include "eeprom_text.h"

#include "eeprom_24c02.h"

namespace {

// Compares plain characters, so the result depends neither on the locale nor on the sign of char.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The offset counts the good bytes before the token, not characters: in "00 FF GG" the fault is at
// byte 2.
std::string bad_token(std::size_t offset, std::string_view token)
{
    return "byte " + std::to_string(offset) + " is \"" + std::string(token) + "\", not two hexadecimal digits";
}

} // namespace

std::string parse_eeprom_text(std::string_view text, std::vector<std::uint8_t> &bytes)
{
    bytes.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_blank(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !is_blank(text[end]))
            ++end;
        const std::string_view token = text.substr(i, end - i);
        const int high = token.size() == 2 ? hex_digit(token[0]) : -1;
        const int low = token.size() == 2 ? hex_digit(token[1]) : -1;
        // A token of another length has both digits at -1 and fails here too, before the sum
        // below; "4F" gives 4 * 16 + 15 = 79. The message quotes at most 16 characters.
        if (high < 0 || low < 0)
            return bad_token(bytes.size(), token.substr(0, 16));
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        i = end;
    }
    if (!Eeprom24c02::valid_size(bytes.size()))
        return "holds " + std::to_string(bytes.size()) + " bytes, not 128, 256 or a multiple of 256 up to " +
               std::to_string(Eeprom24c02::max_size);
    return {};
}

std::string format_eeprom_text(std::span<const std::uint8_t> bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Two digits and a blank for each byte, one character more than is used.
    text.reserve(bytes.size() * 3);
    for (std::uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}
