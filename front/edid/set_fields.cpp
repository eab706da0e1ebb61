#include "edid/set_fields.h"

#include <cstdio>
#include <cstring>

#include "edid_commands.h"
#include "edid/summary.h"
#include "words/printable_text.h"
#include "edid/set_mode_fields.h"
#include "words/mode_text.h"

#ifndef DDCEDID_LATEST_YEAR
#error "DDCEDID_LATEST_YEAR: the latest year --set year takes"
#endif
#define DDCEDID_TEXT(x) #x
#define DDCEDID_NUMBER_TEXT(x) DDCEDID_TEXT(x)

namespace {

// The first and last year byte 17 can hold are 1990 and 2245; a year after
// the one the program was built in is refused as a year no display was
// made in.
constexpr std::uint32_t first_year = 1990;
constexpr std::uint32_t latest_year = DDCEDID_LATEST_YEAR;
static_assert(latest_year > first_year && latest_year <= 2245, "a year byte 17 holds");

// The fields, in the order the help and the refusal of an unknown one list
// them. A field with no `takes` is read by read_mode_field (edid/set_mode_fields.h),
// has a help line of its own where the mode computations are built, and
// comes after the others.
struct FieldRule {
    const char *name;
    EditField field;
    const char *takes; // what the value must be, for the refusal
    const char *help;  // its own help line (MODE_HELP); nullptr: none
};

constexpr FieldRule rules[] = {
    {"header", edit_header, "no value", nullptr},
    {"serial", edit_serial, "a decimal number from 0 to 4294967295", nullptr},
    {"serial-text", edit_serial_text, "1 to 13 printable ASCII characters, the last not a blank", nullptr},
    {"name", edit_name, "1 to 13 printable ASCII characters, the last not a blank", nullptr},
    {"vendor", edit_vendor, "three letters A to Z", nullptr},
    {"product", edit_product, "a decimal number from 0 to 65535", nullptr},
    {"week", edit_week, "0 (not given), 1 to 53, 54 (EDID 1.4), or 255 (the year is a model year, EDID 1.4)",
     nullptr},
    {"year", edit_year, "1990 to " DDCEDID_NUMBER_TEXT(DDCEDID_LATEST_YEAR), nullptr},
    {"extensions", edit_extensions, "0 only (the extension blocks are dropped)", nullptr},
    {"timing", edit_timing, nullptr,
     MODE_HELP("  --set timing=WxH@HZ  with --edit, the preferred timing by VESA CVT (WxH@HZrb, WxH@HZrb2: "
               "reduced blanking)")},
    {"modeline", edit_modeline, nullptr,
     MODE_HELP("  --set \"modeline=CLOCK HDISP HSS HSE HTOTAL VDISP VSS VSE VTOTAL +hsync|-hsync +vsync|-vsync "
               "[interlace]\"\n              with --edit, an X11 modeline as the preferred timing")},
    {"size", edit_size, nullptr,
     MODE_HELP("  --set size=WxH  with --edit, the screen size in cm (and the preferred timing's in mm)")},
};

constexpr int field_count = sizeof rules / sizeof rules[0];

// The fields read without the mode computations: those before the first
// with no `takes`.
constexpr int plain_field_count()
{
    int count = 0;
    while (count < field_count && rules[count].takes != nullptr)
        ++count;
    for (int k = count; k < field_count; ++k) {
        if (rules[k].takes != nullptr)
            return -1;
    }
    return count;
}
static_assert(plain_field_count() > 0, "the fields with a value rule come first");

// "Error in --set WORD - why", with the names of the fields after it when
// the word names none.
int refuse(const char *word, const char *why, bool unknown_field = false)
{
    char shown[printable_text_capacity];
    const char *quote = word_quote(word);
    std::printf("Error in --set %s%s%s - %s", quote, printable_text(word, shown), quote, why);
    if (unknown_field)
        print_edit_field_names(true, " and ");
    std::printf("\n");
    return 1;
}

// Decimal digits only, no sign, at most `limit`.
bool read_number(const char *text, std::uint32_t limit, std::uint32_t *value)
{
    if (*text == '\0')
        return false;
    std::uint32_t n = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        const std::uint32_t digit = static_cast<std::uint32_t>(*p - '0');
        if (digit > limit || n > (limit - digit) / 10)
            return false;
        n = n * 10 + digit;
    }
    *value = n;
    return true;
}

// A blank at the end would read as padding: EDID pads a text with blanks
// after its line feed.
bool read_text(const char *text, char (&out)[14])
{
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > 13 || text[length - 1] == ' ')
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] < 0x20 || text[i] > 0x7E)
            return false;
    }
    std::memcpy(out, text, length + 1);
    return true;
}

bool read_letters(const char *text, char (&out)[14])
{
    if (std::strlen(text) != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (text[i] < 'A' || text[i] > 'Z')
            return false;
    }
    std::memcpy(out, text, 4);
    return true;
}

bool read_value(EditField field, const char *value, EditChange *change)
{
    switch (field) {
    case edit_header: return value == nullptr;
    case edit_serial: return value != nullptr && read_number(value, 4294967295u, &change->number);
    case edit_serial_text:
    case edit_name: return value != nullptr && read_text(value, change->text);
    case edit_vendor: return value != nullptr && read_letters(value, change->text);
    case edit_product: return value != nullptr && read_number(value, 65535u, &change->number);
    case edit_week:
        return value != nullptr && read_number(value, 255u, &change->number) &&
               (change->number <= 54 || change->number == 255);
    case edit_year:
        return value != nullptr && read_number(value, latest_year, &change->number) &&
               change->number >= first_year;
    case edit_extensions: return value != nullptr && read_number(value, 0u, &change->number);
    case edit_timing:
    case edit_modeline:
    case edit_size:
    case edit_field_count: break;
    }
    return false;
}

void set_byte(EdidBlocks *blocks, int offset, std::uint32_t value)
{
    blocks->block[0].entries[offset] = static_cast<std::int32_t>(value & 0xFFu);
}

// The descriptor text as EDID holds it: the characters, a line feed when
// there is room, blanks after it.
int set_descriptor_text(const EditChange *change, std::uint8_t tag, const char *what, EdidBlocks *blocks)
{
    std::uint8_t bytes[edid_block_length];
    for (int i = 0; i < edid_block_length; ++i)
        bytes[i] = static_cast<std::uint8_t>(blocks->block[0].entries[i] & 0xFF);
    int index = edid_find_descriptor(bytes, tag);
    for (int i = 1; index < 0 && i < edid_descriptor_count; ++i) {
        if (edid_is_display_descriptor(bytes + edid_first_descriptor + i * edid_descriptor_length,
                                       edid_unused_descriptor_tag))
            index = i;
    }
    if (index < 0) {
        char why[120];
        std::snprintf(why, sizeof why,
                      "the block has no %s descriptor (%02Xh) and no unused one "
                      "(10h) in descriptors 2 to 4 to take",
                      what, static_cast<unsigned>(tag));
        return refuse(change->word, why);
    }
    const int start = edid_first_descriptor + index * edid_descriptor_length;
    const std::uint8_t head[edid_descriptor_text_offset] = {0, 0, 0, tag, 0};
    for (int i = 0; i < edid_descriptor_text_offset; ++i)
        set_byte(blocks, start + i, head[i]);
    const int length = static_cast<int>(std::strlen(change->text));
    for (int i = 0; i < edid_descriptor_text_length; ++i) {
        const std::uint32_t c = i < length ? static_cast<unsigned char>(change->text[i])
                                           : (i == length ? 0x0Au : 0x20u);
        set_byte(blocks, start + edid_descriptor_text_offset + i, c);
    }
    return 0;
}

void set_vendor(const char *letters, EdidBlocks *blocks)
{
    const unsigned id = (static_cast<unsigned>(letters[0] - 'A' + 1) << 10) |
                        (static_cast<unsigned>(letters[1] - 'A' + 1) << 5) |
                        static_cast<unsigned>(letters[2] - 'A' + 1);
    set_byte(blocks, 8, id >> 8);
    set_byte(blocks, 9, id);
}

bool is_edid_1_4(const EdidBlocks *blocks)
{
    return blocks->block[0].entries[18] == 1 && blocks->block[0].entries[19] >= 4;
}

} // namespace

int parse_edit_change(const char *word, EditChange *change)
{
    char name[16];
    const char *equals = std::strchr(word, '=');
    const std::size_t length = equals != nullptr ? static_cast<std::size_t>(equals - word) : std::strlen(word);
    change->word = word;
    change->text[0] = '\0';
    change->number = 0;
    if (length < sizeof name) {
        std::memcpy(name, word, length);
        name[length] = '\0';
        for (const FieldRule &rule : rules) {
            if (std::strcmp(rule.name, name) != 0)
                continue;
            change->field = rule.field;
            if (rule.takes == nullptr)
                return read_mode_field(rule.field, equals != nullptr ? equals + 1 : nullptr, change);
            if (read_value(rule.field, equals != nullptr ? equals + 1 : nullptr, change))
                return 0;
            char why[120];
            std::snprintf(why, sizeof why, "%s takes %s", rule.name, rule.takes);
            return refuse(word, why);
        }
    }
    return refuse(word, "unknown field: the fields are ", true);
}

void print_edit_field_names(bool every, const char *last)
{
    const int count = every ? field_count : plain_field_count();
    for (int k = 0; k < count; ++k)
        std::printf("%s%s", k == 0 ? "" : k + 1 == count ? last : ", ", rules[k].name);
}

void print_edit_field_help()
{
    for (const FieldRule &rule : rules) {
        if (rule.help != nullptr)
            std::printf("%s\n", rule.help);
    }
}

int apply_edit_change(const EditChange *change, EdidBlocks *blocks)
{
    const std::uint32_t n = change->number;
    switch (change->field) {
    case edit_header:
        for (int i = 0; i < edid_header_length; ++i)
            set_byte(blocks, i, static_cast<std::uint32_t>(edid_header[i]));
        return 0;
    case edit_serial:
        for (int i = 0; i < 4; ++i)
            set_byte(blocks, 12 + i, n >> (8 * i));
        return 0;
    case edit_serial_text: return set_descriptor_text(change, edid_serial_text_tag, "serial text", blocks);
    case edit_name: return set_descriptor_text(change, edid_name_tag, "monitor name", blocks);
    case edit_vendor: set_vendor(change->text, blocks); return 0;
    case edit_product:
        set_byte(blocks, 10, n);
        set_byte(blocks, 11, n >> 8);
        return 0;
    case edit_week:
        if (n == 255 && !is_edid_1_4(blocks))
            return refuse(change->word, "week 255 (a model year) is EDID 1.4's, and this block is not 1.4");
        if (n == 54 && !is_edid_1_4(blocks))
            return refuse(change->word, "week 54 is EDID 1.4's, and this block is not 1.4");
        set_byte(blocks, 16, n);
        return 0;
    case edit_year: set_byte(blocks, 17, n - first_year); return 0;
    case edit_extensions:
        set_byte(blocks, edid_extension_count_index, 0);
        blocks->count = 1;
        return 0;
    case edit_timing:
    case edit_modeline: return set_preferred_timing(change, blocks);
    case edit_size: set_screen_size(change, blocks); return 0;
    case edit_field_count: break;
    }
    return 1;
}
