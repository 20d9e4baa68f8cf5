#include "platform/port_names.hpp"

#include "platform/user_folders.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

// The n of "COM" + n, or 0 when the name has any other shape.
std::uint32_t PortNumber(const std::string& name)
{
    if (name.size() < 4 || name.size() > 13 || name.compare(0, 3, "COM") != 0 || name[3] == '0')
        return 0;
    std::uint64_t number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        number = number * 10 + static_cast<std::uint64_t>(name[i] - '0');
        if (number > UINT32_MAX)
            return 0;
    }
    return static_cast<std::uint32_t>(number);
}

}  // namespace

std::string PortsFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/veltrop/ports";
    return HomeFolder() + "/.local/state/veltrop/ports";
}

std::string ResolvePortName(const std::string& name)
{
    const std::uint32_t number = PortNumber(name);
    if (number == 0)
        return {};
    const std::string link = PortsFolder() + "/" + name;
    struct stat info;
    if (lstat(link.c_str(), &info) == 0)
        return link;
    return "/dev/ttyS" + std::to_string(number - 1);
}

}  // namespace platform
