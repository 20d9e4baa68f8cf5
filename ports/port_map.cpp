/*
 * Keeps the user's port map as one symbolic link per COM name in platform::PortMapFolder().
 * ReadPortMap lists the links, LinkPort makes or replaces one, and UnlinkPort removes one. Failed
 * system calls become std::system_error carrying errno.
 */
#include "ports/port_map.hpp"

#include "platform/port_names.hpp"
#include "platform/user_folders.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace ports {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowErrno(const std::string& what)
{
    // Reads errno at the throw, so nothing may run between the failing call and this.
    throw std::system_error(errno, std::generic_category(), what);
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
    std::error_code error;
    // Any error, such as a missing folder, ends the walk quietly and keeps the entries found so
    // far.
    for (fs::directory_iterator it(platform::PortMapFolder(), error), end; !error && it != end; it.increment(error)) {
        const std::uint32_t number = platform::PortNumber(it->path().filename().string());
        std::error_code notLink;
        // Fails for an entry that is not a link, and the entry's own path is then stored instead.
        const fs::path target = fs::read_symlink(it->path(), notLink);
        if (number != 0)
            entries.push_back({number, (notLink ? it->path() : target).string()});
    }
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
        // Saved because the cleanup unlink can overwrite errno before the throw.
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
