// VESA Coordinated Video Timings: the mode a width, a height and a refresh
// rate make, with the standard blanking or reduced blanking (version 1, or
// version 2 with its 1 kHz clock step). Progressive modes only, computed in
// integers (the DOS program has no floating point).
#pragma once

#include <cstddef>

#include "edid/mode_timing.h"

enum CvtBlanking {
    cvt_standard,
    cvt_reduced,   // "rb": 160 pixels of horizontal blank
    cvt_reduced_2, // "rb2": 80 pixels, a clock in steps of 1 kHz
};

struct CvtRequest {
    unsigned width;
    unsigned height;
    unsigned refresh_hz;
    CvtBlanking blanking;
};

// Reads WIDTHxHEIGHT@HZ, then "rb" or "rb2" or nothing. Returns 0, or 1 with
// the reason in `why`.
int read_cvt_request(const char *text, CvtRequest *request, char *why, std::size_t size);

// The mode, its clock as CVT rounds it (to 250 kHz, or 1 kHz for rb2).
// Returns 0, or 1 with the reason in `why` for a width CVT does not make.
int cvt_timing(const CvtRequest *request, ModeTiming *timing, char *why, std::size_t size);
