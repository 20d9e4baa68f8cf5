#include "ports/ports_command.hpp"

#include "input/com_serial.hpp"
#include "platform/port_names.hpp"
#include "tests/support/pty_device.hpp"
#include "tests/support/pump.hpp"
#include "tests/support/runtime_dir.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

using testsupport::PtyDevice;

std::string FileText(const std::string& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// The user's map, the runtime ports folder and a /dev of the test's own, all
// in private folders.
class PortsCommand : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(devRoot.path() + "/serial/by-id"); }

    Outcome Run(const std::vector<std::string>& arguments)
    {
        std::ostringstream out;
        std::ostringstream err;
        Outcome outcome;
        outcome.status = ports::RunPortsCommand(arguments, devRoot.path(), out, err);
        outcome.out = out.str();
        outcome.err = err.str();
        return outcome;
    }

    // The listing with each run of padding folded into one tab.
    std::string List()
    {
        const Outcome listed = Run({"list"});
        EXPECT_EQ(0, listed.status) << listed.err;
        return std::regex_replace(listed.out, std::regex("  +"), "\t");
    }

    std::string Dev(const std::string& name) const { return devRoot.path() + "/" + name; }

    // A device entry of the test's /dev, as udev would make it.
    void AddDevice(const std::string& name, const std::string& target) const
    {
        fs::remove(Dev(name));
        fs::create_symlink(target, Dev(name));
    }

    std::string MapLink(const std::string& name) const { return platform::PortMapFolder() + "/" + name; }

    testsupport::ConfigDirOverride config;
    testsupport::RuntimeDirOverride runtime;
    testsupport::TempDir devRoot;
};

// Every refused command line ends with status 2, one message naming the
// problem and no change to the map; the largest number is still accepted.
TEST_F(PortsCommand, RefusesBadCommandLines)
{
    PtyDevice adapter;
    testsupport::TempDir folder;
    const std::string dev = adapter.device();
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"link", "0", dev}, "'0' is not a port number"},
        {{"link", "COM0", dev}, "'COM0' is not a port number"},
        {{"link", "05", dev}, "'05' is not a port number"},
        {{"link", "COM05", dev}, "'COM05' is not a port number"},
        {{"link", "5a", dev}, "'5a' is not a port number"},
        {{"link", "-5", dev}, "'-5' is not a port number"},
        {{"link", "+5", dev}, "'+5' is not a port number"},
        {{"link", "com5", dev}, "'com5' is not a port number"},
        {{"link", "", dev}, "'' is not a port number"},
        {{"link", "4294967296", dev}, "'4294967296' is not a port number"},
        {{"link", "99999999999999999999", dev}, "'99999999999999999999' is not a port number"},
        {{"unlink", "0"}, "'0' is not a port number"},
        {{"link", "5", folder.file("no-such-device")}, folder.file("no-such-device") + " does not exist"},
        {{"link", "5", folder.path()}, folder.path() + " is not a character device"},
        {{"link", "5", "/dev/null"}, "/dev/null is not a terminal"},
        {{"link", "5"}, "wrong number of words for 'link'"},
        {{"unlink"}, "wrong number of words for 'unlink'"},
        {{"list", "all"}, "wrong number of words for 'list'"},
        {{"--help", "link"}, "wrong number of words for '--help'"},
        {{"remove", "5"}, "unknown command 'remove'"},
        {{}, "a command is needed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(2, outcome.status);
        EXPECT_EQ(0u, outcome.err.rfind("veltrop-ports: " + c.message, 0)) << outcome.err;
        EXPECT_EQ("", outcome.out);
    }
    EXPECT_FALSE(fs::exists(platform::PortMapFolder()));

    // The largest number is a port number still.
    EXPECT_EQ(0, Run({"link", "4294967295", dev}).status);
    EXPECT_EQ(dev, fs::read_symlink(MapLink("COM4294967295")).string());
}

// A by-id link keeps its COM number through unplugging and plugging back in
// under another device name: the map stores the name as given, a read through
// it reaches the adapter, an unplugged adapter loses the port and cannot be
// opened again (as a missing port), and unlinking hands the number back to the
// ttyS rule.
TEST_F(PortsCommand, LinkedAdapterThroughUnplugAndUnlink)
{
    auto adapter = std::make_unique<PtyDevice>();
    const std::string byId = Dev("serial/by-id/usb-Veltrop_Test-if00-port0");
    AddDevice("serial/by-id/usb-Veltrop_Test-if00-port0", adapter->device());

    const Outcome linked = Run({"link", "5", byId});
    ASSERT_EQ(0, linked.status) << linked.err;
    EXPECT_EQ("COM5 -> " + byId + "\n", linked.out);
    EXPECT_EQ(byId, fs::read_symlink(MapLink("COM5")).string());
    EXPECT_EQ(fs::perms::owner_all, fs::status(platform::PortMapFolder()).permissions());

    CComSerial device;
    ASSERT_EQ(TRUE, device.Open("COM5:9600,n,8,1"));
    adapter->send("plugged");
    EXPECT_EQ("plugged", testsupport::Pump(device, 7));

    // Unplugged: the device goes, and udev removes its by-id name.
    adapter->closeFar();
    fs::remove(byId);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(FALSE, device.IsDataAvailable());
    device.Close();
    adapter.reset();
    EXPECT_EQ(FALSE, device.Open("COM5:9600,n,8,1"));
    EXPECT_EQ(nullptr, device.m_pPort);

    // udev points the by-id name at whichever device the adapter got.
    PtyDevice replugged;
    AddDevice("serial/by-id/usb-Veltrop_Test-if00-port0", replugged.device());
    ASSERT_EQ(TRUE, device.Open("COM5:9600,n,8,1"));
    replugged.send("again");
    EXPECT_EQ("again", testsupport::Pump(device, 5));
    device.Close();

    const Outcome unlinked = Run({"unlink", "COM5"});
    EXPECT_EQ(0, unlinked.status) << unlinked.err;
    EXPECT_FALSE(fs::is_symlink(MapLink("COM5")));
    EXPECT_EQ("/dev/ttyS4", platform::ResolvePortName("COM5"));
    const Outcome again = Run({"unlink", "5"});
    EXPECT_EQ(1, again.status);
    EXPECT_EQ("veltrop-ports: COM5 is not linked\n", again.err);
}

// Linking again replaces the link; a relative device name is stored as an
// absolute path, not resolved further.
TEST_F(PortsCommand, RelinkReplacesAndStoresAbsoluteNames)
{
    PtyDevice first;
    PtyDevice second;
    AddDevice("ttyUSB3", second.device());
    ASSERT_EQ(0, Run({"link", "7", first.device()}).status);
    const fs::path before = fs::current_path();
    fs::current_path(devRoot.path());
    const Outcome relinked = Run({"link", "COM7", "ttyUSB3"});
    fs::current_path(before);
    ASSERT_EQ(0, relinked.status) << relinked.err;
    EXPECT_EQ(Dev("ttyUSB3"), fs::read_symlink(MapLink("COM7")).string());
    EXPECT_EQ(std::vector<fs::path>{MapLink("COM7")},
              std::vector<fs::path>(fs::directory_iterator(platform::PortMapFolder()), fs::directory_iterator()));
}

// The listing shows each device with the names that reach it, matched by
// device: the map hides the ttyS rule and runtime entry of its number; then
// the entries that lead to no device found, an unplugged one marked.
TEST_F(PortsCommand, ListsDevicesAndTheNamesThatReachThem)
{
    PtyDevice usb;
    PtyDevice uart0;
    PtyDevice uart1;
    PtyDevice uart10;
    PtyDevice pairEnd;
    AddDevice("serial/by-id/usb-FTDI_X-if00-port0", usb.device());
    AddDevice("ttyUSB0", usb.device());
    AddDevice("ttyS0", uart0.device());
    AddDevice("ttyS1", uart1.device());
    AddDevice("ttyS10", uart10.device());
    std::ofstream(Dev("ttyACM0")) << "not a device";
    AddDevice("ttyUSBx", usb.device());
    AddDevice("ttyS01", uart1.device());

    ASSERT_EQ(0, Run({"link", "5", Dev("serial/by-id/usb-FTDI_X-if00-port0")}).status);
    ASSERT_EQ(0, Run({"link", "2", Dev("ttyS0")}).status);
    const std::string gone = Dev("serial/by-id/usb-Unplugged-if00");
    AddDevice("serial/by-id/usb-Unplugged-if00", pairEnd.device());
    ASSERT_EQ(0, Run({"link", "9", gone}).status);
    fs::remove(gone);
    const std::string ports = platform::PortsFolder();
    fs::create_directories(ports);
    fs::create_symlink(pairEnd.device(), ports + "/COM20");
    fs::create_symlink(uart10.device(), ports + "/COM5");
    std::ofstream(ports + "/.COM20.pair") << "a pair's record";

    EXPECT_EQ(Dev("serial/by-id/usb-FTDI_X-if00-port0") + "\tCOM5 (linked)\n"
              + Dev("ttyS0") + "\tCOM1, COM2 (linked)\n"
              + Dev("ttyS1") + "\t-\n"
              + Dev("ttyS10") + "\tCOM11\n"
              + Dev("ttyUSB0") + "\tCOM5 (linked)\n"
              + gone + "\tCOM9 (linked, missing)\n"
              + pairEnd.device() + "\tCOM20 (virtual)\n",
              List());
}

// The program itself: statuses, standard error and the test /dev.
TEST_F(PortsCommand, ProgramReportsOnItsStreams)
{
    PtyDevice uart;
    AddDevice("ttyS0", uart.device());
    setenv("VELTROP_DEV_ROOT", devRoot.path().c_str(), 1);
    const auto run = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), VELTROP_PORTS_PATH);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const std::string out = devRoot.file("out");
        const std::string err = devRoot.file("err");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        Outcome outcome;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        outcome.out = FileText(out);
        outcome.err = FileText(err);
        return outcome;
    };

    const Outcome refused = run({"link", "COM0", uart.device()});
    EXPECT_EQ(2, refused.status);
    EXPECT_EQ("", refused.out);
    EXPECT_NE(std::string::npos, refused.err.find("'COM0' is not a port number")) << refused.err;

    const Outcome listed = run({"list"});
    EXPECT_EQ(0, listed.status) << listed.err;
    EXPECT_EQ(Dev("ttyS0") + "  COM1\n", listed.out);

    const Outcome help = run({"--help"});
    EXPECT_EQ(0, help.status);
    EXPECT_NE(std::string::npos, help.out.find(platform::PortMapFolder())) << help.out;
    unsetenv("VELTROP_DEV_ROOT");
}

}  // namespace
