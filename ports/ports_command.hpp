// The command line of veltrop-ports: list, link N DEVICE, unlink N, --help.
//
// Exit statuses: 0 done; 1 the system refused (the map folder or a link
// cannot be made or removed, or there is no link to remove); 2 the command
// line was wrong (an unknown command, missing or extra words, a bad port
// number, a DEVICE that is not a serial device). Every failure is one line
// on `err`, starting "veltrop-ports: ".
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ports {

// Runs the command in `arguments` (the words after the program name).
// `devRoot` is the folder `list` looks for devices in: "/dev", or a test's
// own folder.
int RunPortsCommand(const std::vector<std::string>& arguments, const std::string& devRoot,
                    std::ostream& out, std::ostream& err);

}  // namespace ports
