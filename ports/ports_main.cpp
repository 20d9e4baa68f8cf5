// veltrop-ports: lasting COM port numbers for serial devices.
//
//   veltrop-ports list | link N DEVICE | unlink N | --help
//
// VELTROP_DEV_ROOT, when it is an absolute path, names the folder `list`
// looks for devices in instead of /dev; it is there for tests.
#include "ports/ports_command.hpp"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const char* root = std::getenv("VELTROP_DEV_ROOT");
    const std::string devRoot = root && root[0] == '/' ? root : "/dev";
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return ports::RunPortsCommand(arguments, devRoot, std::cout, std::cerr);
}
