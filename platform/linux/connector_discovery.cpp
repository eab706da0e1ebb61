#include "connector_discovery.h"

#include <algorithm>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "display_bus.h"

namespace {

bool is_digit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The number written at text[pos..], advancing pos past its digits; nullopt
// when there are none or the number is implausibly large.
std::optional<unsigned> take_number(const std::string &text, std::size_t &pos)
{
    const std::size_t begin = pos;
    unsigned long value = 0;
    while (pos < text.size() && is_digit(text[pos])) {
        value = value * 10 + static_cast<unsigned long>(text[pos] - '0');
        if (value > 0xFFFFFFul || pos - begin > 8)
            return std::nullopt;
        ++pos;
    }
    if (pos == begin)
        return std::nullopt;
    return static_cast<unsigned>(value);
}

// "card<C>-<rest>" gives C, else nullopt.
std::optional<unsigned> connector_card(const std::string &name)
{
    const std::string prefix = "card";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    std::size_t pos = prefix.size();
    const auto card = take_number(name, pos);
    if (!card || pos + 1 >= name.size() || name[pos] != '-')
        return std::nullopt;
    return card;
}

// "i2c-<N>" exactly gives N, else nullopt.
std::optional<unsigned> adapter_number(const std::string &name)
{
    const std::string prefix = "i2c-";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    std::size_t pos = prefix.size();
    const auto number = take_number(name, pos);
    if (pos != name.size())
        return std::nullopt;
    return number;
}

// Calls visit(name, type) for each entry of the open folder, in the order
// the kernel gives them, reading the folder with getdents64 into a buffer
// of its own (no DIR, no allocation). A DRM class folder's entries fit in
// one read of a kilobyte as a rule. Returns 0, or the errno of a read that
// failed.
template <typename Visit> int each_entry(int folder, Visit visit)
{
    alignas(8) char buffer[1024];
    for (;;) {
        const ssize_t length = ::getdents64(folder, buffer, sizeof buffer);
        if (length < 0)
            return errno;
        if (length == 0)
            return 0;
        for (ssize_t at = 0; at < length;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + at);
            visit(entry->d_name, entry->d_type);
            at += entry->d_reclen;
        }
    }
}

// The adapter named by the connector's ddc link, if it has one.
std::optional<unsigned> ddc_adapter(int drm_folder, const std::string &connector)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(drm_folder, (connector + "/ddc").c_str(), target, sizeof target - 1);
    if (length < 0)
        return std::nullopt;
    target[length] = '\0';
    const char *slash = std::strrchr(target, '/');
    return adapter_number(slash != nullptr ? slash + 1 : target);
}

// A folder of its own in the open folder, not a link to one.
bool is_real_folder(int folder, const char *name, unsigned char type)
{
    if (type != DT_UNKNOWN)
        return type == DT_DIR;
    struct stat st {};
    return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// The lowest adapter registered under the connector itself, if any.
std::optional<unsigned> adapter_under(int drm_folder, const std::string &connector)
{
    std::optional<unsigned> lowest;
    const int folder = ::openat(drm_folder, connector.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return lowest;
    each_entry(folder, [&](const char *name, unsigned char type) {
        const auto number = adapter_number(name);
        if (number && (!lowest || *number < *lowest) && is_real_folder(folder, name, type))
            lowest = number;
    });
    ::close(folder);
    return lowest;
}

// Negative, zero or positive as a sorts before, with or after b, comparing
// runs of digits by value and everything else character by character.
int natural_compare(const std::string &a, const std::string &b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            const std::size_t i0 = i;
            const std::size_t j0 = j;
            while (i < a.size() && is_digit(a[i]))
                ++i;
            while (j < b.size() && is_digit(b[j]))
                ++j;
            const std::string da = a.substr(i0, i - i0);
            const std::string db = b.substr(j0, j - j0);
            const auto na = da.find_first_not_of('0');
            const auto nb = db.find_first_not_of('0');
            const std::string va = na == std::string::npos ? "" : da.substr(na);
            const std::string vb = nb == std::string::npos ? "" : db.substr(nb);
            if (va.size() != vb.size())
                return va.size() < vb.size() ? -1 : 1;
            if (const int c = va.compare(vb); c != 0)
                return c;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return a.compare(b);
}

} // namespace

bool connector_before(const DdcConnector &a, const DdcConnector &b)
{
    if (a.card != b.card)
        return a.card < b.card;
    return natural_compare(a.name, b.name) < 0;
}

// Read with getdents64 and readlinkat: this runs at the start of every run.
ConnectorList discover_ddc_connectors(const std::string &drm_folder)
{
    ConnectorList list;
    const int folder = ::open(drm_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        list.error = errno;
        return list;
    }
    list.error = each_entry(folder, [&](const char *entry, unsigned char) {
        const std::string name = entry;
        const auto card = connector_card(name);
        if (!card)
            return;
        if (const auto linked = ddc_adapter(folder, name))
            list.connectors.push_back(DdcConnector{name, *card, *linked, BusFound::ddc_link});
        else if (const auto under = adapter_under(folder, name))
            list.connectors.push_back(DdcConnector{name, *card, *under, BusFound::under_connector});
    });
    ::close(folder);
    std::sort(list.connectors.begin(), list.connectors.end(), connector_before);
    return list;
}

ConnectorList named_bus_output(const std::filesystem::path &adapters_folder, unsigned adapter)
{
    ConnectorList list;
    const DisplayBusCheck check = check_display_bus(adapters_folder, adapter);
    const std::string name = "i2c-" + std::to_string(adapter);
    if (check.accepted) {
        list.connectors.push_back(DdcConnector{name, 0, adapter, BusFound::named});
    } else {
        list.refused = "/dev/" + name;
        list.refusal = check.refusal;
    }
    return list;
}
