#include "ports/port_map.hpp"

#include "platform/port_names.hpp"
#include "platform/user_folders.hpp"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace ports {

namespace {

[[noreturn]] void ThrowErrno(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// The stored target of a link; empty when the entry is not a link.
std::string LinkTarget(const std::string& path)
{
    std::string target(4096, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) == target.size())
        return {};
    target.resize(static_cast<std::size_t>(length));
    return target;
}

}  // namespace

std::string PortNameFromArgument(const std::string& argument)
{
    const std::string name = argument.compare(0, 3, "COM") == 0 ? argument : "COM" + argument;
    return platform::PortNumber(name) != 0 ? name : std::string();
}

std::vector<MapEntry> ReadPortMap()
{
    std::vector<MapEntry> entries;
    const std::string folder = platform::PortMapFolder();
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return entries;
    while (const dirent* item = readdir(directory)) {
        const std::uint32_t number = platform::PortNumber(item->d_name);
        std::string target = number != 0 ? LinkTarget(folder + "/" + item->d_name) : std::string();
        if (!target.empty())
            entries.push_back({number, std::move(target)});
    }
    closedir(directory);
    std::sort(entries.begin(), entries.end(),
              [](const MapEntry& a, const MapEntry& b) { return a.number < b.number; });
    return entries;
}

void LinkPort(const std::string& name, const std::string& device)
{
    const std::string folder = platform::PortMapFolder();
    if (!platform::MakePrivateFolders(folder))
        ThrowErrno("cannot make the folder " + folder);
    const std::string link = folder + "/" + name;
    const std::string fresh = folder + "/." + name + ".new";
    ::unlink(fresh.c_str());
    if (symlink(device.c_str(), fresh.c_str()) != 0)
        ThrowErrno("cannot make the link " + fresh);
    if (rename(fresh.c_str(), link.c_str()) != 0) {
        const int error = errno;
        ::unlink(fresh.c_str());
        errno = error;
        ThrowErrno("cannot make the link " + link);
    }
}

bool UnlinkPort(const std::string& name)
{
    const std::string link = platform::PortMapFolder() + "/" + name;
    if (::unlink(link.c_str()) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    ThrowErrno("cannot remove the link " + link);
}

}  // namespace ports
