/*
 * Lists serial devices together with the COM names that reach each. Names come from three sources
 * in order of priority: the port map's links, the runtime folder's entries for numbers the map
 * leaves free, then COMk+1 for each ttySk device whose number is still free. Routes are sorted by
 * number and matched to devices by comparing character-device numbers, so a link lines up with the
 * device it leads to. A route that matches no device becomes a line of its own, showing its
 * target. PrintListing pads the paths to one column.
 */
#include "ports/port_listing.hpp"

#include "platform/port_names.hpp"
#include "ports/port_map.hpp"
#include "ports/serial_devices.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>

namespace ports {

namespace {

namespace fs = std::filesystem;

// One way a COM name reaches a path.
struct Route {
    std::uint32_t number = 0;
    std::string how;      // "linked", "virtual", or empty for the ttyS rule
    std::string entry;    // what is opened: the link, or the device itself
    std::string target;   // what is shown
    // Set once the route has matched a listed device; routes left unset are listed at the end.
    bool shown = false;
};

std::optional<dev_t> DeviceNumber(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return std::nullopt;
    return info.st_rdev;
}

std::string Label(const Route& route)
{
    const std::string name = "COM" + std::to_string(route.number);
    if (route.how.empty())
        return name;
    std::error_code ignored;
    // An entry that does not exist, or whose existence cannot be checked, is marked ", missing".
    return name + " (" + route.how + (fs::exists(route.entry, ignored) ? "" : ", missing") + ")";
}

// The runtime folder's COM entries whose number the map does not take.
void AddRuntimeRoutes(const std::set<std::uint32_t>& taken, std::vector<Route>& routes)
{
    std::error_code error;
    // Iteration stops at the first error, including a missing folder, which then adds no virtual
    // routes.
    for (fs::directory_iterator it(platform::PortsFolder(), error), end; !error && it != end; it.increment(error)) {
        const std::uint32_t number = platform::PortNumber(it->path().filename().string());
        // A number of 0 marks a name PortNumber does not accept; numbers the map holds are
        // skipped.
        if (number == 0 || taken.count(number) != 0)
            continue;
        std::error_code notLink;
        const fs::path target = fs::read_symlink(it->path(), notLink);
        // A link shows its target as read, which may be relative; an entry that is not a link
        // shows itself.
        routes.push_back({number, "virtual", it->path().string(), (notLink ? it->path() : target).string()});
    }
}

// COM(k+1) reaches ttySk when neither the map nor the runtime folder takes it.
void AddTtySRoutes(const std::string& devRoot, const std::vector<std::string>& devices,
                   const std::set<std::uint32_t>& taken, std::vector<Route>& routes)
{
    const std::string prefix = devRoot + "/ttyS";
    for (const std::string& device : devices) {
        if (device.compare(0, prefix.size(), prefix) != 0)
            continue;
        // ttyS0 gives COM1; the name goes back through PortNumber, so only numbers it accepts are
        // added.
        const std::string name = "COM" + std::to_string(std::stoul(device.substr(prefix.size())) + 1);
        const std::uint32_t number = platform::PortNumber(name);
        if (number != 0 && taken.count(number) == 0)
            routes.push_back({number, "", device, device});
    }
}

}  // namespace

std::vector<ListedDevice> ListPorts(const std::string& devRoot)
{
    const std::vector<std::string> devices = FindSerialDevices(devRoot);
    std::vector<Route> routes;
    std::set<std::uint32_t> taken;
    for (const MapEntry& entry : ReadPortMap()) {
        const std::string link = platform::PortMapFolder() + "/COM" + std::to_string(entry.number);
        routes.push_back({entry.number, "linked", link, entry.target});
        taken.insert(entry.number);
    }
    AddRuntimeRoutes(taken, routes);
    // Runtime routes join `taken` only now, so ttyS routes give way to both the map and the
    // runtime folder.
    for (const Route& route : routes)
        taken.insert(route.number);
    AddTtySRoutes(devRoot, devices, taken, routes);
    // Sorting by number orders each device's names, so COM1 is listed before COM3.
    std::sort(routes.begin(), routes.end(), [](const Route& a, const Route& b) { return a.number < b.number; });

    std::vector<ListedDevice> listed;
    for (const std::string& device : devices) {
        ListedDevice line{device, {}};
        const std::optional<dev_t> number = DeviceNumber(device);
        for (Route& route : routes) {
            // A device whose number cannot be read matches nothing; stat follows links, so a link
            // to the device matches it.
            if (number && DeviceNumber(route.entry) == number) {
                line.names.push_back(Label(route));
                route.shown = true;
            }
        }
        listed.push_back(std::move(line));
    }
    for (const Route& route : routes) {
        if (!route.shown)
            listed.push_back({route.target, {Label(route)}});
    }
    return listed;
}

void PrintListing(const std::vector<ListedDevice>& devices, std::ostream& out)
{
    std::size_t width = 0;
    for (const ListedDevice& device : devices)
        width = std::max(width, device.path.size());
    for (const ListedDevice& device : devices) {
        // The width is at least each path's length, so the padding is always two or more spaces
        // and the subtraction cannot underflow.
        out << device.path << std::string(width - device.path.size() + 2, ' ');
        if (device.names.empty())
            out << '-';
        for (std::size_t i = 0; i < device.names.size(); ++i)
            out << (i ? ", " : "") << device.names[i];
        out << '\n';
    }
}

}  // namespace ports
