#include "command/mode_help.h"

#include <cstdio>

void print_mode_help()
{
    static const char *const lines[] = {
        "  --edit new OUT  make OUT, a new EDID 1.4 block for one mode: give --set timing or modeline",
        "  --set timing=WxH@HZ  with --edit, the preferred timing by VESA CVT (WxH@HZrb, WxH@HZrb2: reduced blanking)",
        "  --set \"modeline=CLOCK HDISP HSS HSE HTOTAL VDISP VSS VSE VTOTAL +hsync|-hsync +vsync|-vsync [interlace]\"",
        "              with --edit, an X11 modeline as the preferred timing",
        "  --set size=WxH  with --edit, the screen size in cm (and the preferred timing's in mm)",
        ("  --override FILE  on Linux, give FILE to the kernel as the EDID of output -m through debugfs, "
         "touching no EEPROM; --override reset takes it back"),
    };
    for (const char *line : lines)
        std::printf("%s\n", line);
}
