/*
 * Fills a default DisplayConfig with two outputs whose EEPROMs begin with the built-in EDID
 * blocks.
 */
#include "builtin_edid.h"
#include "display_config.h"

DisplayConfig builtin_display_config()
{
    DisplayConfig config;
    OutputConfig vga;
    vga.port = 0;
    vga.eeprom.assign(builtin_edid(0).begin(), builtin_edid(0).end());
    OutputConfig dvi;
    dvi.port = 1;
    dvi.eeprom.assign(builtin_edid(1).begin(), builtin_edid(1).end());
    // Bytes 128 to 255 then read as erased.
    dvi.eeprom.resize(256, 0xFF);
    config.outputs = {vga, dvi};
    config.capabilities.dx = 1;
    return config;
}
