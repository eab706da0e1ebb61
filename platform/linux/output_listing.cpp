/*
 * Builds the listing from sysfs in two passes over one discovery result: first the connectors,
 * numbered from 0, with state and EDID read from each one's folder, then the display buses that no
 * connector uses. Both passes append to the caller's vector, and a discovery error returns before
 * anything is appended.
 */
#include "output_listing.h"

#include <algorithm>

#include "connector_discovery.h"
#include "display_bus.h"
#include "sysfs_file.h"

OutputState connector_state(const std::filesystem::path &connector)
{
    const std::string word = read_first_line(connector / "status");
    if (word == "connected")
        return OutputState::connected;
    if (word == "disconnected")
        return OutputState::disconnected;
    return OutputState::unknown;
}

std::vector<std::uint8_t> connector_edid(const std::filesystem::path &connector)
{
    return read_small_file(connector / "edid", max_edid_bytes);
}

namespace {

void add_unlinked_buses(const std::filesystem::path &adapters_folder, const ConnectorList &list,
                        std::vector<ListedOutput> *outputs)
{
    for (const unsigned adapter : i2c_adapters(adapters_folder)) {
        // An adapter that a connector already uses was listed in the first pass and would
        // otherwise appear twice.
        const bool used = std::any_of(list.connectors.begin(), list.connectors.end(),
                                      [adapter](const DdcConnector &c) { return c.adapter == adapter; });
        if (used)
            continue;
        const DisplayBusCheck check = check_display_bus(adapters_folder, adapter);
        if (!check.accepted)
            continue;
        // The number is the adapter's, not the next in the list: after connectors 0 and 1, a free
        // i2c-5 is listed as 5. It can equal a connector's number, and the unlinked mark tells the
        // two apart.
        ListedOutput bus{adapter,
                         "unlinked \"" + check.name + "\"",
                         "i2c-" + std::to_string(adapter),
                         OutputState::unknown,
                         {}};
        bus.unlinked = true;
        outputs->push_back(bus);
    }
}

} // namespace

int list_drm_outputs(const std::filesystem::path &drm_folder, const std::filesystem::path &adapters_folder,
                     OsErrorLog &log, std::vector<ListedOutput> *outputs)
{
    const ConnectorList list = discover_ddc_connectors(drm_folder);
    if (list.error != 0) {
        log.report_errno(drm_folder.string(), list.error);
        return 1;
    }
    // Unlike an error, an empty list does not end the listing: the unlinked buses are still added
    // below.
    if (list.connectors.empty())
        log.report(drm_folder.string(), "no display connector with a DDC bus");
    unsigned number = 0;
    for (const DdcConnector &c : list.connectors) {
        const std::filesystem::path folder = drm_folder / c.name;
        std::string adapter = "i2c-" + std::to_string(c.adapter);
        if (c.found == BusFound::under_connector)
            adapter += " (under connector)";
        outputs->push_back(
            ListedOutput{number++, c.name, adapter, connector_state(folder), connector_edid(folder)});
    }
    add_unlinked_buses(adapters_folder, list, outputs);
    return 0;
}
