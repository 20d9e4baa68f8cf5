// Start in COM mode with the real pair library: the typed port and the next
// one become a virtual pair, the window reads the far end, and bytes another
// program writes into the near end reach the session. A port the user mapped
// to a device is read directly, with no pair.
#include "app/veltrop_dlg.hpp"

#include "platform/dynamic_library.hpp"
#include "platform/port_names.hpp"
#include "res/resource.hpp"
#include "tests/app/window_fixture.hpp"
#include "tests/support/pty_device.hpp"
#include "tests/support/runtime_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

namespace {

using ui::HeadlessWindow;

// A private XDG_RUNTIME_DIR holds the ports folder and a private
// XDG_CONFIG_HOME the port map; this process reaps the detached pair process
// when it ends.
class SerialStartTest : public apptest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (IsSkipped())
            return;
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        config_.emplace();
        runtime_.emplace();
        options.pairLibrary.m_strName = VSPDCTL_PATH;
        options.pairLibrary.m_sleep = [](std::uint32_t) {};
    }

    void TearDown() override
    {
        WindowTest::TearDown();
        if (IsSkipped())
            return;
        // The pair outlives the program, as a driver-made one would.
        if (platform::LibraryHandle library = platform::LoadLibrary(VSPDCTL_PATH)) {
            using DeleteCall = std::int32_t (*)(char*);
            if (auto deletePair = reinterpret_cast<DeleteCall>(platform::GetSymbol(library, "DeletePair"))) {
                // COM5 only has a pair when the mapped port was wrongly paired.
                for (std::string name : {"COM20", "COM5"})
                    deletePair(name.data());
            }
            platform::FreeLibrary(library);
        }
        runtime_.reset();
        config_.reset();
    }

    // Types the fields Start needs, with `port`, and presses Start.
    void StartOnPort(HeadlessWindow& w, const std::string& port)
    {
        w.type(IDC_PORT, port);
        w.type(IDC_PASSWORD, "pw");
        w.type(IDC_JOBNAME, "S");
        w.click(IDC_START);
    }

    // The stream of the broadcasts queued since the last look.
    std::string Broadcast()
    {
        std::string stream;
        for (const apptest::Request& r : TakeRequests())
            stream += r.stream();
        return stream;
    }

    std::optional<testsupport::ConfigDirOverride> config_;
    std::optional<testsupport::RuntimeDirOverride> runtime_;
};

TEST_F(SerialStartTest, TypedPortAndNextBecomeAPair)
{
    Run([&](HeadlessWindow& w) {
        Connect();
        StartOnPort(w, "20");
        EXPECT_EQ("input opened", w.text(IDC_INPUT_STATUS));
        EXPECT_EQ(20, settings.m_nPort);
        ASSERT_EQ(1u, TakeRequests().size());  // the session check

        const std::string nearEnd = runtime_->path() + "/veltrop/ports/COM20";
        const int fd = open(nearEnd.c_str(), O_WRONLY | O_NOCTTY);
        ASSERT_GE(fd, 0) << nearEnd;
        ASSERT_EQ(12, write(fd, "serial bytes", 12));
        close(fd);
        ASSERT_TRUE(w.runUntil([&] {
            w.fireTimer(1);
            return dlg().m_cache.size() >= 12;
        }));
        EXPECT_EQ("serial bytes", Broadcast());
        w.click(IDC_STOP);
    });
}

// COM5 mapped to an adapter: Start reads the adapter itself and makes no
// pair. Unplugged, the port is lost and the window receives nothing more;
// the next Start finds the port missing.
TEST_F(SerialStartTest, MappedPortIsReadWithoutAPair)
{
    testsupport::PtyDevice adapter;
    // The adapter's lasting name, as udev makes it.
    const std::string byId = runtime_->path() + "/usb-Test_Adapter-if00-port0";
    std::filesystem::create_symlink(adapter.device(), byId);
    const std::string map = platform::PortMapFolder();
    std::filesystem::create_directories(map);
    std::filesystem::create_symlink(byId, map + "/COM5");
    const std::string ports = runtime_->path() + "/veltrop/ports";
    Run([&](HeadlessWindow& w) {
        Connect();
        StartOnPort(w, "5");
        EXPECT_EQ("input opened", w.text(IDC_INPUT_STATUS));
        ASSERT_EQ(1u, TakeRequests().size());  // the session check
        for (const char* entry : {"/COM5", "/COM6", "/.COM5.pair"})
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(ports + entry))) << entry;

        adapter.send("adapter bytes");
        ASSERT_TRUE(w.runUntil([&] {
            w.fireTimer(1);
            return dlg().m_cache.size() >= 13;
        }));
        EXPECT_EQ("adapter bytes", Broadcast());

        // Unplugged: the device hangs up and udev removes its lasting name.
        adapter.closeFar();
        std::filesystem::remove(byId);
        for (int tick = 0; tick < 10; ++tick)
            w.fireTimer(1);
        EXPECT_TRUE(Broadcast().empty());
        EXPECT_EQ(13u, dlg().m_cache.size());
        EXPECT_EQ("input opened", w.text(IDC_INPUT_STATUS));

        w.click(IDC_STOP);
        TakeRequests();
        StartOnPort(w, "5");
        EXPECT_EQ("input error.", w.text(IDC_INPUT_STATUS));
        EXPECT_TRUE(TakeRequests().empty());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(ports + "/COM6")));
        w.click(IDC_STOP);
    });
}

}  // namespace
