#include "ports/serial_devices.hpp"

#include "platform/port_names.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

namespace ports {

namespace {

namespace fs = std::filesystem;

constexpr const char* kKinds[] = {"ttyS", "ttyUSB", "ttyACM"};

bool IsCharacterDevice(const std::string& path)
{
    std::error_code ignored;
    return fs::is_character_file(path, ignored);
}

// The names in a folder; none when it cannot be read.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

// The number after `kind` in a name such as "ttyUSB12", or -1 when the rest
// of the name is not a decimal number without leading zeros.
long KindNumber(const std::string& name, std::string_view kind)
{
    if (name.size() <= kind.size() || name.size() > kind.size() + 6 || name.compare(0, kind.size(), kind) != 0)
        return -1;
    if (name[kind.size()] == '0' && name.size() > kind.size() + 1)
        return -1;
    long number = 0;
    for (std::size_t i = kind.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// The sysfs folder of a character device (which may not exist).
std::string SysfsEntry(dev_t device)
{
    return "/sys/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// Where sysfs files the character device: true with `tty` set when it is
// listed, false when sysfs does not list it.
bool SysfsClass(dev_t device, bool& tty)
{
    std::error_code error;
    const fs::path subsystem = fs::canonical(SysfsEntry(device) + "/subsystem", error);
    if (error)
        return false;
    tty = subsystem.filename() == "tty";
    return true;
}

// The kernel makes ttyS nodes for ports that may have no UART behind them;
// sysfs gives those the port type 0.
bool WithoutUart(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    std::ifstream type(SysfsEntry(info.st_rdev) + "/type");
    int number = -1;
    return type >> number && number == 0;
}

}  // namespace

std::vector<std::string> FindSerialDevices(const std::string& devRoot)
{
    std::vector<std::string> devices;
    const std::string byId = devRoot + "/serial/by-id";
    std::vector<std::string> ids = FolderNames(byId);
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids) {
        if (IsCharacterDevice(byId + "/" + id))
            devices.push_back(byId + "/" + id);
    }
    const std::vector<std::string> names = FolderNames(devRoot);
    for (std::string_view kind : kKinds) {
        std::vector<std::pair<long, std::string>> numbered;
        for (const std::string& name : names) {
            const long number = KindNumber(name, kind);
            const std::string path = devRoot + "/" + name;
            if (number >= 0 && IsCharacterDevice(path) && !(kind == "ttyS" && WithoutUart(path)))
                numbered.emplace_back(number, path);
        }
        std::sort(numbered.begin(), numbered.end());
        for (auto& device : numbered)
            devices.push_back(std::move(device.second));
    }
    return devices;
}

std::string WhyNotSerialDevice(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? std::string("does not exist")
                                                   : std::string("cannot be reached: ") + std::strerror(errno);
    }
    if (!S_ISCHR(info.st_mode))
        return "is not a character device";
    bool tty = false;
    if (SysfsClass(info.st_rdev, tty))
        return tty ? std::string() : "is not a terminal";
    return platform::OpensAsTerminal(path) ? std::string() : "is not a terminal";
}

}  // namespace ports
