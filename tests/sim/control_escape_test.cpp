// Names and values shown in a one-line message keep it one line.
#include <gtest/gtest.h>

#include <string>

#include "control_escape.h"

TEST(EscapeControls, WritesControlCharactersAsEscapesAndKeepsTheRest)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"display.json", "display.json"},
        {"a\nb", "a\\nb"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {std::string("nul\0here", 8), "nul\\x00here"},
        {"del\x7f", "del\\x7f"},
        {"csi \xc2\x9b"
         "2J",
         "csi \\u009b2J"},
        {"caf\xc3\xa9 \xc2\xa0", "caf\xc3\xa9 \xc2\xa0"}, // é and a no-break space are text
        {"back\\slash", "back\\slash"},
        {"cut \xc2", "cut \xc2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(escape_controls(c.text), c.shown) << c.shown;
}
