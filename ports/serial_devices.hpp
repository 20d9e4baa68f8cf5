// Finding the serial devices of the machine, and telling whether a path is
// one. Devices are looked for under a /dev folder given by the caller (tests
// give one of their own).
#pragma once

#include <string>
#include <vector>

namespace ports {

// The serial devices under `devRoot`: serial/by-id/* by name, then ttyS*,
// ttyUSB* and ttyACM*, each kind in number order. An entry counts when it is
// a character device, after following links, except a ttyS port that sysfs
// says has no UART.
std::vector<std::string> FindSerialDevices(const std::string& devRoot);

// Empty when `path` leads to a terminal device; otherwise why it does not
// ("does not exist", "is not a character device", "is not a terminal", or
// the system's reason why it cannot be reached).
// Decided from sysfs where the device is listed there, so that a real port is
// not opened (an open and close toggles its modem lines); other devices, such
// as ptys, are opened without waiting and asked.
std::string WhyNotSerialDevice(const std::string& path);

}  // namespace ports
