// platform_begin and platform_end for the virtual display: the display is
// described by the file that DDCEDID_DISPLAY names, or is the built-in one.
// Its outputs are listed from the EEPROMs themselves, as a graphics driver
// lists the EDIDs it has read; its bus has no fast mode, since its waits are
// the ones the program is made to keep.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control_escape.h"
#include "listed_output.h"
#include "platform.h"
#include "virtual_display.h"

namespace {

// The EDID file of the run and its backup, those that the command line gives.
std::vector<std::string> run_file_names(const PlatformRunFiles *files)
{
    std::vector<std::string> names;
    for (const char *name : {files->edid_file, files->backup}) {
        if (name != nullptr)
            names.emplace_back(name);
    }
    return names;
}

} // namespace

int platform_begin(const PlatformRunFiles *files)
{
    const char *path = std::getenv("DDCEDID_DISPLAY");
    if (path == nullptr || *path == '\0') {
        virtual_display::reset();
        return 0;
    }
    const std::string fault = virtual_display::load_file(path, run_file_names(files));
    if (!fault.empty()) {
        std::fprintf(stderr, "ddcedid-sim: display file %s: %s\n", escape_controls(path).c_str(),
                     fault.c_str());
        return 1;
    }
    return 0;
}

int platform_end()
{
    return virtual_display::finish();
}

// Output N is connector virtual-N on adapter port-N; an output without an
// EEPROM behind its lines is a connector with nothing plugged in.
int platform_list_outputs(PlatformOutputShow show)
{
    std::vector<ListedOutput> outputs;
    for (const std::uint16_t port : virtual_display::ports()) {
        const auto image = virtual_display::eeprom(port);
        const std::string number = std::to_string(port);
        outputs.push_back(ListedOutput{port, "virtual-" + number, "port-" + number,
                                       image ? OutputState::connected : OutputState::disconnected,
                                       image ? *image : std::vector<std::uint8_t>{}});
    }
    show_listed_outputs(outputs, show);
    return 0;
}

int platform_fast_bus()
{
    return 1;
}

int platform_name_bus(unsigned)
{
    return 1;
}

const PlatformTexts *platform_texts()
{
    static const PlatformTexts texts{
        "ddcedid", "  -l          list the outputs and the EDID each holds, touching no display",
        "  --help, -?  print this help"};
    return &texts;
}

int platform_override_edid(std::int32_t, const std::uint8_t *, std::size_t, const char *)
{
    return platform_no_override;
}
