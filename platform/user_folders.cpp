/*
 * Finds per-user folders from the environment, falling back to the account entry, and creates or
 * enters owner-only directories. HomeFolder feeds XdgFolder, on which CacheFolder and ConfigHome
 * build. MakePrivateFolders creates a chain of folders, and EnterPrivateFolder then checks,
 * tightens and enters the last one through a single descriptor.
 */
#include "platform/user_folders.hpp"

#include "platform/log.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

std::string XdgFolder(const char* variable, const std::string& homeFallback)
{
    const char* value = std::getenv(variable);
    return value && value[0] == '/' ? std::string(value) : HomeFolder() + homeFallback;
}

std::string CacheFolder()
{
    return XdgFolder("XDG_CACHE_HOME", "/.cache") + "/veltrop";
}

bool MakePrivateFolders(const std::string& folder)
{
    // The search starts at index 1, so a leading '/' gives no empty prefix: "/a/b/c" tries "/a",
    // then "/a/b", then "/a/b/c", and each mkdir's failure (such as an existing folder) is
    // ignored.
    for (std::string::size_type at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
        ::mkdir(folder.substr(0, at).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    struct stat status {};
    // Success is judged only by the folder being a directory afterwards, whatever the mkdir calls
    // returned.
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string ConfigHome()
{
    return XdgFolder("XDG_CONFIG_HOME", "/.config");
}

std::string EnterPrivateFolder(const std::string& folder)
{
    // Its result is not checked here; a folder that could not be made shows up as open() failing
    // below.
    MakePrivateFolders(folder);
    // Checked, tightened and entered through one descriptor, so that the
    // folder cannot be swapped between the steps.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return "The folder " + folder + " cannot be used: " + std::strerror(errno) + ".";
    std::string problem;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        problem = std::strerror(errno);
    } else if (status.st_uid != ::geteuid()) {
        // A folder owned by another user is refused rather than tightened.
        problem = "it belongs to another user";
    } else if ((status.st_mode & 077) != 0) {
        if (::fchmod(descriptor, 0700) == 0)
            Log("The folder " + folder + " was open to other users; it is now owner-only");
        else
            problem = std::string("it is open to other users and cannot be made owner-only: ") + std::strerror(errno);
    }
    if (problem.empty() && ::fchdir(descriptor) != 0)
        problem = std::strerror(errno);
    ::close(descriptor);
    // The descriptor is closed on every path after a successful open, and the empty `problem`
    // doubles as the success value.
    return problem.empty() ? problem : "The folder " + folder + " cannot be used: " + problem + ".";
}

std::string FolderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    // The slash is kept: "/a/b/c" gives "/a/b/", and "/c" gives "/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace platform
