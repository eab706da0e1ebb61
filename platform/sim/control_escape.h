// Text from a description or the environment shown in a one-line message:
// control characters would break the line or drive the terminal, so they
// are written out as escapes.
#pragma once

#include <string>
#include <string_view>

// The text with line feed, carriage return and tab as \n, \r and \t, every
// other C0 control and DEL as \xHH, and the UTF-8 forms of the C1 controls
// (U+0080 to U+009F) as \u00HH. Everything else is kept byte for byte.
std::string escape_controls(std::string_view text);
