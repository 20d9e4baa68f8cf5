// Where serial port names point on Linux. "COM" + n is looked up first as an
// entry of the ports folder (symbolic links made by the pair library, or by a
// user linking an adapter, e.g. COM3 -> /dev/ttyUSB0), then as /dev/ttyS(n-1).
// Any other name resolves to nothing, so no name can reach another file.
#pragma once

#include <string>

namespace platform {

// $XDG_RUNTIME_DIR/veltrop/ports, or ~/.local/state/veltrop/ports when
// XDG_RUNTIME_DIR is unset or not an absolute path. Not created here.
std::string PortsFolder();

// The device path for a port name, or an empty string when the name is not
// "COM" followed by a decimal number from 1 to 4294967295 without leading zeros.
std::string ResolvePortName(const std::string& name);

}  // namespace platform
