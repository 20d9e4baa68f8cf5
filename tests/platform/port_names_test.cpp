#include "platform/port_names.hpp"

#include "platform/dynamic_library.hpp"
#include "platform/serial_port.hpp"
#include "tests/support/pty_port.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// With no map entries, COM names resolve to the ports folder entry first,
// then to /dev/ttyS(n-1); every other shape of name resolves to nothing.
TEST(PortNames, ResolvesOnlyComNumbers)
{
    testsupport::PtyPort port(3);
    const std::string folder = port.portsFolder();
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"COM3", folder + "/COM3"},
        {"COM1", "/dev/ttyS0"},
        {"COM12", "/dev/ttyS11"},
        {"COM4294967295", "/dev/ttyS4294967294"},
        {"COM4294967296", ""},
        {"COM99999999999999999999", ""},
        {"COM0", ""},
        {"COM-1", ""},
        {"COM03", ""},
        {"COM", ""},
        {"", ""},
        {"com3", ""},
        {"COM3 ", ""},
        {" COM3", ""},
        {"COM3/../../etc/passwd", ""},
        {"../COM3", ""},
        {"/dev/ttyS0", ""},
        {"LPT1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.path, platform::ResolvePortName(c.name));
    }
}

// The user's map comes first, even for an entry whose device is unplugged
// (it must not fall through to another device), then the ports folder, then
// the ttyS rule.
TEST(PortNames, MapEntriesComeFirst)
{
    testsupport::PtyPort port(3);
    const std::string map = platform::PortMapFolder();
    std::filesystem::create_directories(map);
    std::filesystem::create_symlink(port.device(), map + "/COM3");
    std::filesystem::create_symlink(map + "/unplugged", map + "/COM4");
    std::filesystem::create_symlink(port.device(), port.portsFolder() + "/COM4");
    std::filesystem::create_symlink(port.device(), map + "/COM0");
    const struct {
        const char* name;
        std::string path;
        bool mapped;
    } cases[] = {
        {"COM3", map + "/COM3", true},
        {"COM4", map + "/COM4", true},
        {"COM5", "/dev/ttyS4", false},
        {"COM0", "", false},
        {"COM03", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.path, platform::ResolvePortName(c.name));
        EXPECT_EQ(c.mapped, platform::IsMappedPort(c.name));
    }
    EXPECT_EQ(platform::serial::kInvalidHandle, platform::serial::Open("COM4"));
    EXPECT_EQ(platform::ERROR_FILE_NOT_FOUND, platform::serial::LastError());
}

// Both folders follow their XDG variable when it is an absolute path and fall
// back under the home folder otherwise.
TEST(PortNames, FoldersFollowXdgVariables)
{
    testsupport::PtyPort port;
    EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")) + "/veltrop/ports", platform::PortsFolder());
    EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quorvane/Veltrop/ports", platform::PortMapFolder());
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    if (!home.empty() && home[0] == '/') {
        EXPECT_EQ(home + "/.local/state/veltrop/ports", platform::PortsFolder());
        EXPECT_EQ(home + "/.config/Quorvane/Veltrop/ports", platform::PortMapFolder());
    }
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_NE(std::string::npos, platform::PortsFolder().find("/.local/state/veltrop/ports"));
    EXPECT_NE(std::string::npos, platform::PortMapFolder().find("/.config/Quorvane/Veltrop/ports"));
}

// Opening never reaches a file by a crafted name, and a port link that leads
// to something other than a terminal is refused.
TEST(PortNames, OpenRefusesNamesAndNonTerminals)
{
    testsupport::PtyPort port;
    for (const char* name : {"\\\\.\\COM7/../../../etc/passwd", "/etc/passwd", "\\\\.\\", "", "\\\\.\\COM0"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::serial::kInvalidHandle, platform::serial::Open(name));
        EXPECT_EQ(platform::ERROR_FILE_NOT_FOUND, platform::serial::LastError());
    }
    const std::string plain = port.portsFolder() + "/plain";
    std::ofstream(plain) << "not a port";
    std::filesystem::create_symlink(plain, port.portsFolder() + "/COM8");
    EXPECT_EQ(platform::serial::kInvalidHandle, platform::serial::Open("\\\\.\\COM8"));
    EXPECT_EQ(static_cast<std::uint32_t>(ENOTTY), platform::serial::LastError());
    std::ifstream unchanged(plain);
    std::string text;
    std::getline(unchanged, text);
    EXPECT_EQ("not a port", text);
}

// The errno values the devices keep, as the fixed mapping gives them.
TEST(PortNames, MapsErrnoToKeptCodes)
{
    const struct {
        int error;
        std::uint32_t code;
    } cases[] = {
        {ENOENT, 2}, {EACCES, 5}, {EPERM, 5}, {EBUSY, 32}, {EWOULDBLOCK, 32}, {EINVAL, 22}, {ENOTTY, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(c.code, platform::serial::ErrorCodeFromErrno(c.error));
    }
}

// Windows-style library names map onto shared objects.
TEST(DynamicLibrary, MapsDllNamesAndReportsMissingOnes)
{
    EXPECT_EQ("libvspdctl.so", platform::SharedObjectName("VSPDCTL.DLL"));
    EXPECT_EQ("libvspdctl.so", platform::SharedObjectName("vspdctl.dll"));
    EXPECT_EQ("libm.so.6", platform::SharedObjectName("libm.so.6"));
    EXPECT_EQ(".DLL", platform::SharedObjectName(".DLL"));
    EXPECT_EQ(nullptr, platform::LoadLibrary("NO-SUCH-LIBRARY.DLL"));
    EXPECT_EQ(nullptr, platform::GetSymbol(nullptr, "CreatePair"));

    const platform::LibraryHandle math = platform::LoadLibrary("libm.so.6");
    ASSERT_NE(nullptr, math);
    EXPECT_NE(nullptr, platform::GetSymbol(math, "cos"));
    EXPECT_EQ(nullptr, platform::GetSymbol(math, "CreatePair"));
    platform::FreeLibrary(math);
}
