// A video mode as the reference tools give it, in one form that compares
// field by field: edid-decode reading a file's first detailed timing,
// edid-decode computing a CVT mode (--cvt), and Debian's cvt (xcvt)
// printing a modeline.
#pragma once

#include <ostream>
#include <string>

struct Mode {
    std::string size; // "1920x1080", "1920x1080i" interlaced
    long khz = 0;     // pixel clock
    int h_front = 0, h_sync = 0, h_back = 0;
    int v_front = 0, v_sync = 0, v_back = 0; // of a field when interlaced
    char h_polarity = '?', v_polarity = '?'; // 'P' or 'N'

    bool operator==(const Mode &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Mode &mode);

// What edid-decode --check prints of the file: its first detailed timing
// ("DTD 1") and whether the EDID conforms ("EDID conformity: PASS").
struct DecodedFile {
    Mode dtd;
    bool conforms = false;
    std::string output;
    std::string range_limits; // "56-76 Hz V, 30-82 kHz H, max dotclock 110 MHz", or ""
};
DecodedFile edid_decode_file(const std::string &path);

// edid-decode --cvt w=..,h=..,fps=..,rb=.. (rb 0, 1 or 2).
Mode edid_decode_cvt(int width, int height, int fps, int rb);

// cvt [-r] WIDTH HEIGHT FPS; size "" when cvt refuses the mode.
Mode xcvt_mode(int width, int height, int fps, bool reduced);

// The mode of an X11 modeline ("148.50 1920 ... +hsync +vsync",
// "interlace" halving the vertical lengths to a field's).
Mode modeline_mode(const std::string &modeline);
