#include "input/virtual_port_pair.hpp"

#include "input/com_serial.hpp"
#include "platform/dynamic_library.hpp"
#include "platform/port_names.hpp"
#include "tests/support/pump.hpp"
#include "tests/support/runtime_dir.hpp"
#include "tests/support/wait.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using PairCall = std::int32_t (*)(char*, char*);
using DeleteCall = std::int32_t (*)(char*);

bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Whether the process runs (a zombie counts as ended).
bool Running(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

pid_t Spawn(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    return pid;
}

// Ends a process this test started, by its id, and reaps it.
void EndChild(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Ends a child when the test leaves its scope, also through a failed ASSERT.
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid) : pid_(pid) {}
    ~ChildGuard() { EndChild(pid_); }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

private:
    pid_t pid_;
};

// A private XDG_RUNTIME_DIR and XDG_CONFIG_HOME, so the user's own ports
// folder and port map are never touched, with the real pair library loaded. Pair processes are detached; this process
// becomes their reaper so that ended ones do not linger as zombies.
class PairLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        folder = runtime_.path() + "/veltrop/ports";
    }

    // Loads the real pair library for direct calls. Only tests that need it
    // load it: while it is loaded, its name resolves to it from anywhere.
    void Load()
    {
        library_ = platform::LoadLibrary(VSPDCTL_PATH);
        ASSERT_NE(nullptr, library_);
        createPair = reinterpret_cast<PairCall>(platform::GetSymbol(library_, "CreatePair"));
        deletePair = reinterpret_cast<DeleteCall>(platform::GetSymbol(library_, "DeletePair"));
        ASSERT_NE(nullptr, createPair);
        ASSERT_NE(nullptr, deletePair);
    }

    void TearDown() override
    {
        if (library_) {
            for (const char* name : {"COM20", "COM29", "COM30", "COM32", "COM40", "COM41"})
                Delete(name);
            platform::FreeLibrary(library_);
        }
    }

    std::int32_t Create(std::string first, std::string second)
    {
        return createPair(first.data(), second.data());
    }

    std::int32_t Delete(std::string first) { return deletePair(first.data()); }

    // The process id recorded for the pair created under `first`, or 0.
    pid_t RecordedPid(const std::string& first) const
    {
        std::ifstream record(folder + "/." + first + ".pair");
        pid_t pid = 0;
        record >> pid;
        return pid;
    }

    CPairLibrary Library(const std::string& name)
    {
        CPairLibrary library;
        library.m_strName = name;
        library.m_sleep = [this](std::uint32_t milliseconds) { sleeps.push_back(milliseconds); };
        return library;
    }

    std::string folder;
    PairCall createPair = nullptr;
    DeleteCall deletePair = nullptr;
    std::vector<std::uint32_t> sleeps;

private:
    testsupport::ConfigDirOverride config_;
    testsupport::RuntimeDirOverride runtime_;
    platform::LibraryHandle library_ = nullptr;
};

}  // namespace

// A created pair carries what another program writes into the first port to
// the device reading the second, also after the device closed and reopened;
// deleting it ends that pair's process and removes its links and record.
TEST_F(PairLibrary, CreatesConnectedPairAndDeletesIt)
{
    Load();
    ASSERT_EQ(TRUE, CreateVirtualPortPair("COM20", "COM21", Library(VSPDCTL_PATH)));
    EXPECT_EQ((std::vector<std::uint32_t>{500, 500}), sleeps);
    EXPECT_TRUE(Exists(folder + "/COM20"));
    EXPECT_TRUE(Exists(folder + "/COM21"));
    const pid_t pair = RecordedPid("COM20");
    ASSERT_GT(pair, 1);
    EXPECT_TRUE(Running(pair));

    CComSerial device;
    ASSERT_EQ(TRUE, device.Open("COM21:9600,n,8,1"));
    const std::string writer = "printf 'hello\\021\\023\\000' > \"$1\"";
    const pid_t program = Spawn({"sh", "-c", writer, "sh", folder + "/COM20"});
    ASSERT_GT(program, 0);
    int status = 0;
    waitpid(program, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(std::string("hello\x11\x13\0", 8), testsupport::Pump(device, 8));

    device.Close();
    ASSERT_EQ(TRUE, device.Open("COM21:9600,n,8,1"));
    const pid_t again = Spawn({"sh", "-c", "printf 'again' > \"$1\"", "sh", folder + "/COM20"});
    waitpid(again, nullptr, 0);
    EXPECT_EQ("again", testsupport::Pump(device, 5));

    // A socat pair this library did not start survives the deletion.
    const pid_t other = Spawn({"socat", "pty,rawer,link=" + folder + "/OTHER1", "pty,rawer,link=" + folder + "/OTHER2"});
    ChildGuard otherGuard(other);
    ASSERT_GT(other, 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Exists(folder + "/OTHER1"); }));

    EXPECT_EQ(1, Delete("COM20"));
    EXPECT_FALSE(Running(pair));
    EXPECT_FALSE(Exists(folder + "/COM20"));
    EXPECT_FALSE(Exists(folder + "/COM21"));
    EXPECT_FALSE(Exists(folder + "/.COM20.pair"));
    EXPECT_TRUE(Running(other));
    EXPECT_EQ(0, Delete("COM20"));

    // The reading end lost its pair.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(FALSE, device.IsDataAvailable());
}

// Without the library nothing waits; with a library lacking "CreatePair" the
// old pair is still deleted, both pauses are taken and the result is FALSE.
TEST_F(PairLibrary, MissingLibraryOrExportGivesFalse)
{
    EXPECT_EQ(FALSE, CreateVirtualPortPair("COM20", "COM21", Library("VSPDCTL.DLL")));
    EXPECT_EQ(FALSE, CreateVirtualPortPair("COM20", "COM21", Library("NO-SUCH-PAIR-LIBRARY.DLL")));
    EXPECT_TRUE(sleeps.empty());

    EXPECT_EQ(FALSE, CreateVirtualPortPair("COM20", "COM21", Library("VSPDHALF.DLL")));
    EXPECT_EQ((std::vector<std::uint32_t>{500, 500}), sleeps);
    EXPECT_TRUE(Exists(std::string(std::getenv("XDG_RUNTIME_DIR")) + "/deleted-COM20"));
}

// Names the program could not open, a name already in use, a missing socat
// and one that ends at once are refused without leaving anything behind; a
// dangling link is reused.
TEST_F(PairLibrary, RefusesUnusableNames)
{
    Load();
    const std::pair<std::string, std::string> refused[] = {
        {"", "COM31"}, {"COM30", ""}, {"COM30", "COM30"}, {"a/b", "COM31"}, {"COM30", "../COM31"},
        {".COM30", "COM31"}, {"COM30", "COM 31"}, {"COM30", "COM" + std::string(30, '1')},
        {"COM-5", "COM-4"}, {"COM0", "COM1"}, {"LINK1", "LINK2"},
    };
    for (const auto& names : refused) {
        SCOPED_TRACE(names.first + " " + names.second);
        EXPECT_EQ(0, Create(names.first, names.second));
    }
    EXPECT_FALSE(Exists(folder + "/COM30"));
    EXPECT_FALSE(Exists(folder + "/COM31"));

    ASSERT_EQ(1, Create("COM30", "COM31"));
    EXPECT_EQ(0, Create("COM30", "COM33"));
    EXPECT_EQ(0, Create("COM32", "COM31"));
    EXPECT_FALSE(Exists(folder + "/COM32"));
    EXPECT_EQ(1, Delete("COM30"));

    std::filesystem::create_symlink("/dev/pts/does-not-exist", folder + "/COM41");
    ASSERT_EQ(1, Create("COM40", "COM41"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/COM41"));
    EXPECT_EQ(1, Delete("COM40"));

    // No socat on the path, then a socat that ends before making its links.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string fakeFolder = runtime + "/fake";
    std::filesystem::create_directory(fakeFolder);
    std::ofstream(fakeFolder + "/socat") << "#!/bin/sh\nexit 1\n";
    std::filesystem::permissions(fakeFolder + "/socat", std::filesystem::perms::owner_all);
    for (const std::string& searched : {runtime, fakeFolder + ":" + path}) {
        SCOPED_TRACE(searched);
        setenv("PATH", searched.c_str(), 1);
        EXPECT_EQ(0, Create("COM40", "COM41"));
        setenv("PATH", path.c_str(), 1);
        EXPECT_FALSE(Exists(folder + "/COM40"));
        EXPECT_FALSE(Exists(folder + "/COM41"));
        EXPECT_FALSE(Exists(folder + "/.COM40.pair"));
    }
}

// A record whose process is not the socat it names (a reused process id) is
// removed without ending that process; of its names, only a link that leads
// nowhere is removed, since a live one now belongs to another pair or to the
// user.
TEST_F(PairLibrary, DeleteSparesForeignProcesses)
{
    Load();
    const pid_t bystander = Spawn({"sleep", "60"});
    ChildGuard bystanderGuard(bystander);
    ASSERT_GT(bystander, 0);
    std::ifstream stat("/proc/" + std::to_string(bystander) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 22; ++i)
        fields >> field;
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/.COM20.pair") << bystander << ' ' << field << "\nCOM21\n";
    ASSERT_EQ(0, symlink((folder + "/gone").c_str(), (folder + "/COM20").c_str()));
    ASSERT_EQ(0, symlink("/dev/null", (folder + "/COM21").c_str()));

    EXPECT_EQ(1, Delete("COM20"));
    EXPECT_TRUE(Running(bystander));
    EXPECT_FALSE(Exists(folder + "/.COM20.pair"));
    EXPECT_FALSE(Exists(folder + "/COM20"));
    EXPECT_TRUE(Exists(folder + "/COM21"));
    unlink((folder + "/COM21").c_str());
}

// A name the user's map gives to a device is taken, as either end and even
// while the device is unplugged: no pair is made over it and nothing is left
// in the ports folder.
TEST_F(PairLibrary, RefusesMappedNames)
{
    Load();
    const std::string map = platform::PortMapFolder();
    std::filesystem::create_directories(map);
    ASSERT_EQ(0, symlink("/dev/null", (map + "/COM30").c_str()));
    ASSERT_EQ(0, symlink((map + "/unplugged").c_str(), (map + "/COM41").c_str()));
    const std::pair<std::string, std::string> refused[] = {
        {"COM30", "COM31"}, {"COM29", "COM30"}, {"COM40", "COM41"}, {"COM41", "COM42"},
    };
    for (const auto& names : refused) {
        SCOPED_TRACE(names.first + " " + names.second);
        EXPECT_EQ(0, Create(names.first, names.second));
        EXPECT_FALSE(Exists(folder + "/" + names.first));
        EXPECT_FALSE(Exists(folder + "/" + names.second));
    }
    EXPECT_EQ(FALSE, CreateVirtualPortPair("COM30", "COM31", Library(VSPDCTL_PATH)));

    ASSERT_EQ(0, unlink((map + "/COM30").c_str()));
    EXPECT_EQ(1, Create("COM30", "COM31"));
}
