#include "platform/dynamic_library.hpp"

#include "platform/user_folders.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <climits>

namespace platform {

namespace {

// The installed programs' private library folder, relative to their own
// folder; fixed when the build is configured.
constexpr const char* kPrivateLibraryFolder = VELTROP_PRIVATE_LIBDIR;

// The folder of the running executable's real path (symbolic links to it
// resolved), with its trailing '/'.
std::string ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return FolderOf(std::string(path, static_cast<std::size_t>(length)));
}

}  // namespace

std::string SharedObjectName(const std::string& libraryName)
{
    const std::string suffix = ".DLL";
    if (libraryName.size() <= suffix.size() || libraryName.find('/') != std::string::npos)
        return libraryName;
    const std::size_t stem = libraryName.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(libraryName[stem + i])) != suffix[i])
            return libraryName;
    }
    std::string name = "lib";
    for (std::size_t i = 0; i < stem; ++i)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(libraryName[i])));
    return name + ".so";
}

LibraryHandle LoadLibrary(const std::string& libraryName)
{
    const std::string name = SharedObjectName(libraryName);
    if (name.find('/') == std::string::npos) {
        const std::string folder = ExecutableFolder();
        if (!folder.empty()) {
            // Beside the program (the build tree), then the private folder
            // of an installed one.
            for (const std::string& path : {folder + name, folder + kPrivateLibraryFolder + "/" + name}) {
                if (LibraryHandle library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
                    return library;
            }
        }
    }
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetSymbol(LibraryHandle library, const char* name)
{
    return library ? dlsym(library, name) : nullptr;
}

void FreeLibrary(LibraryHandle library)
{
    if (library)
        dlclose(library);
}

}  // namespace platform
