// Start in COM mode with the real pair library: the typed port and the next
// one become a virtual pair, the window reads the far end, and bytes another
// program writes into the near end reach the session.
#include "app/veltrop_dlg.hpp"

#include "platform/dynamic_library.hpp"
#include "res/resource.hpp"
#include "tests/app/window_fixture.hpp"
#include "tests/support/runtime_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <optional>

namespace {

using ui::HeadlessWindow;

// A private XDG_RUNTIME_DIR holds the ports folder; this process reaps the
// detached pair process when it ends.
class SerialStartTest : public apptest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (IsSkipped())
            return;
        prctl(PR_SET_CHILD_SUBREAPER, 1);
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
                char name[] = "COM20";
                deletePair(name);
            }
            platform::FreeLibrary(library);
        }
        runtime_.reset();
    }

    std::optional<testsupport::RuntimeDirOverride> runtime_;
};

TEST_F(SerialStartTest, TypedPortAndNextBecomeAPair)
{
    Run([&](HeadlessWindow& w) {
        Connect();
        w.type(IDC_PORT, "20");
        w.type(IDC_PASSWORD, "pw");
        w.type(IDC_JOBNAME, "S");
        w.click(IDC_START);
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
        const std::vector<apptest::Request> requests = TakeRequests();
        ASSERT_FALSE(requests.empty());
        std::string stream;
        for (const apptest::Request& r : requests)
            stream += r.stream();
        EXPECT_EQ("serial bytes", stream);
        w.click(IDC_STOP);
    });
}

}  // namespace
