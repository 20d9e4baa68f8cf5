/*
 * Turns a COM name into a device path: PortNumber validates the name, then ResolvePortName tries
 * the map and runtime folders before the ttyS fallback.
 */
#include "platform/port_names.hpp"

#include "platform/user_folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace platform {

namespace {

bool EntryExists(const std::string& path)
{
    struct stat info;
    // lstat, not stat, so a symbolic link counts even when its target is missing, which lets an
    // unplugged device's map entry still win.
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::uint32_t PortNumber(const std::string& name)
{
    // Four to thirteen characters allow 1 to 10 digits; a zero right after COM rules out COM0 and
    // leading zeros.
    if (name.size() < 4 || name.size() > 13 || name.compare(0, 3, "COM") != 0 || name[3] == '0')
        return 0;
    std::uint64_t number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        number = number * 10 + static_cast<std::uint64_t>(name[i] - '0');
        // Ten digits can exceed 32 bits, as 4294967296 does; such a name gives 0.
        if (number > UINT32_MAX)
            return 0;
    }
    return static_cast<std::uint32_t>(number);
}

std::string PortMapFolder()
{
    return ConfigHome() + "/Quorvane/Veltrop/ports";
}

std::string PortsFolder()
{
    return XdgFolder("XDG_RUNTIME_DIR", "/.local/state") + "/veltrop/ports";
}

bool IsMappedPort(const std::string& name)
{
    return PortNumber(name) != 0 && EntryExists(PortMapFolder() + "/" + name);
}

bool OpensAsTerminal(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool terminal = isatty(fd) == 1;
    close(fd);
    return terminal;
}

std::string ResolvePortName(const std::string& name)
{
    const std::uint32_t number = PortNumber(name);
    if (number == 0)
        return {};
    for (const std::string& folder : {PortMapFolder(), PortsFolder()}) {
        const std::string link = folder + "/" + name;
        if (EntryExists(link))
            return link;
    }
    return "/dev/ttyS" + std::to_string(number - 1);
}

}  // namespace platform
