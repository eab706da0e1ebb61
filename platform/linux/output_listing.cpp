#include "output_listing.h"

#include <fstream>
#include <iterator>

#include "connector_discovery.h"

OutputState connector_state(const std::filesystem::path &connector)
{
    std::ifstream in(connector / "status");
    std::string word;
    std::getline(in, word);
    if (word == "connected")
        return OutputState::connected;
    if (word == "disconnected")
        return OutputState::disconnected;
    return OutputState::unknown;
}

std::vector<std::uint8_t> connector_edid(const std::filesystem::path &connector)
{
    std::ifstream in(connector / "edid", std::ios::binary);
    std::vector<std::uint8_t> bytes;
    char c = 0;
    while (bytes.size() < max_edid_bytes && in.get(c))
        bytes.push_back(static_cast<std::uint8_t>(c));
    if (in.bad())
        bytes.clear();
    return bytes;
}

int list_drm_outputs(const std::filesystem::path &drm_folder, OsErrorLog &log,
                     std::vector<ListedOutput> *outputs)
{
    const ConnectorList list = discover_ddc_connectors(drm_folder);
    if (list.error != 0) {
        log.report_errno(drm_folder.string(), list.error);
        return 1;
    }
    if (list.connectors.empty())
        log.report(drm_folder.string(), "no display connector with a DDC bus");
    unsigned number = 0;
    for (const DdcConnector &c : list.connectors) {
        const std::filesystem::path folder = drm_folder / c.name;
        outputs->push_back(ListedOutput{number++, c.name, "i2c-" + std::to_string(c.adapter),
                                          connector_state(folder), connector_edid(folder)});
    }
    return 0;
}
