// The printf formatting engine, writing through a sink.
#pragma once

#include <cstdarg>

struct FormatSink {
    void (*put)(FormatSink *sink, char c);
    int count; // characters produced
};

// Conversions d i u o x X c s p %, flags - + blank # 0, a width and a
// precision (numbers or *), lengths hh h l z t. Returns the count.
int format_to(FormatSink *sink, const char *format, va_list args);
