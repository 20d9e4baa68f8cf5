// The user's port map: one symbolic link per COM number in
// platform::PortMapFolder(), named "COM" + n and leading to the device path
// exactly as the user gave it (made absolute), so that a /dev/serial/by-id/
// name keeps working when the adapter comes back under another ttyUSB number.
// The map is read by the serial port layer on every open; here it is read
// and changed for veltrop-ports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ports {

struct MapEntry {
    std::uint32_t number = 0;  // the n of "COM" + n
    std::string target;        // the stored device path; the entry's own path when it is no link
};

// "COM" + n for an argument "n" or "COMn" (n from 1 to 4294967295, decimal,
// no leading zeros), or an empty string for anything else.
std::string PortNameFromArgument(const std::string& argument);

// The entries of the map in number order: every "COM" + n in the folder,
// since the serial port layer opens any of them. Empty when the folder does
// not exist.
std::vector<MapEntry> ReadPortMap();

// Makes or replaces the link for `name` ("COM" + n) to `device`, creating
// the folder and its missing parents owner-only. The link is swapped in by a
// rename, so a relay opening the port meanwhile sees the old or the new one.
// Throws std::system_error when the folder or the link cannot be made.
void LinkPort(const std::string& name, const std::string& device);

// Removes the link for `name`. False when there was none; throws
// std::system_error when it cannot be removed.
bool UnlinkPort(const std::string& name);

}  // namespace ports
