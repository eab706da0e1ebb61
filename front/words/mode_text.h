// Texts that exist only in the build with the mode computations (--edit new,
// the timing, modeline and size fields, --override): the build without them
// (the DOS program) holds nullptr in their place and shows nothing for them.
#pragma once

#ifndef DDCEDID_MODE_TIMINGS
#error "DDCEDID_MODE_TIMINGS: 1 when the mode computations are built"
#endif
#if DDCEDID_MODE_TIMINGS
#define MODE_HELP(text) text
#else
#define MODE_HELP(text) nullptr
#endif
