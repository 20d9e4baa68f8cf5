// Where serial port names point on Linux. "COM" + n is looked up in three
// places, the first that has an entry winning:
//
//   1. the user's port map (PortMapFolder): symbolic links the user made with
//      veltrop-ports, typically to a /dev/serial/by-id/... name, so that an
//      adapter keeps its COM number across plug-ins, logouts and reboots;
//   2. the runtime ports folder (PortsFolder): the links of virtual pairs,
//      which the pair library makes and removes;
//   3. /dev/ttyS(n-1), the long-standing mapping of compatibility layers
//      (COM1 is /dev/ttyS0).
//
// A map entry wins even while its device is unplugged: the name then leads
// to a path that does not open, as a missing port does, rather than on to
// another device. Any other name resolves to nothing, so no name can reach
// another file.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The n of "COM" + n, n a decimal number from 1 to 4294967295 without
// leading zeros; 0 for every other name.
std::uint32_t PortNumber(const std::string& name);

// $XDG_CONFIG_HOME/Quorvane/Veltrop/ports, or ~/.config/... when
// XDG_CONFIG_HOME is unset or not an absolute path. Not created here.
std::string PortMapFolder();

// $XDG_RUNTIME_DIR/veltrop/ports, or ~/.local/state/veltrop/ports when
// XDG_RUNTIME_DIR is unset or not an absolute path. Not created here.
std::string PortsFolder();

// Whether the user's port map has an entry for the name (whether or not its
// device is plugged in).
bool IsMappedPort(const std::string& name);

// Whether `path` opens (without becoming the controlling terminal, without
// waiting for a carrier) as a terminal; it is closed again at once.
bool OpensAsTerminal(const std::string& path);

// The device path for a port name, or an empty string when the name is not
// "COM" + n as PortNumber reads it.
std::string ResolvePortName(const std::string& name);

}  // namespace platform
