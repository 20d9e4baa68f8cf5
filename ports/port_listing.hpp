// What `veltrop-ports list` shows: every serial device found, with the COM
// names that reach it, followed by the map and runtime entries that lead to
// no device found (a pair's pty, an unplugged adapter). A name reaches a
// device the way the serial port layer resolves it (platform/port_names.hpp):
// a map entry hides the runtime entry and the ttyS rule of its number.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ports {

struct ListedDevice {
    std::string path;
    // "COM1" (the ttyS rule), "COM5 (linked)" (the user's map), "COM20
    // (virtual)" (the runtime folder); ", missing" inside the brackets when
    // the entry leads nowhere.
    std::vector<std::string> names;
};

// The devices under `devRoot` and the entries of the map and the runtime
// ports folder, matched by device number.
std::vector<ListedDevice> ListPorts(const std::string& devRoot);

// One line per device: its path, padded, then its names joined by ", ", or
// "-" when no name reaches it.
void PrintListing(const std::vector<ListedDevice>& devices, std::ostream& out);

}  // namespace ports
