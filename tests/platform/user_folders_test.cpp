#include "platform/user_folders.hpp"

#include "tests/support/log_capture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>

namespace {

// Runs each case in a temporary folder and gives the test's working
// directory back afterwards.
class EnterPrivateFolderTest : public ::testing::Test {
protected:
    EnterPrivateFolderTest() : saved_(WorkingDirectory()) {}
    ~EnterPrivateFolderTest() override { EXPECT_EQ(0, ::chdir(saved_.c_str())); }

    static std::string WorkingDirectory()
    {
        char path[PATH_MAX];
        return ::getcwd(path, sizeof path) ? path : "";
    }

    static mode_t ModeOf(const std::string& path)
    {
        struct stat status {};
        EXPECT_EQ(0, ::stat(path.c_str(), &status)) << path;
        return status.st_mode & 07777;
    }

    testsupport::TempDir dir_;

private:
    std::string saved_;
};

}  // namespace

// A first run: the folder and its missing parents are made owner-only and
// the folder becomes the working directory.
TEST_F(EnterPrivateFolderTest, MakesAndEntersAMissingFolder)
{
    const std::string folder = dir_.file("config/Quorvane/Veltrop");
    EXPECT_EQ("", platform::EnterPrivateFolder(folder + "/"));
    EXPECT_EQ(folder, WorkingDirectory());
    EXPECT_EQ(0700u, ModeOf(folder));
    EXPECT_EQ(0700u, ModeOf(dir_.file("config")));
}

// A folder others may enter is closed to them, and the log says so; one
// that is owner-only already is entered without a word.
TEST_F(EnterPrivateFolderTest, ClosesAnOpenFolderToOthers)
{
    const struct {
        mode_t mode;
        bool logged;
    } cases[] = {{0755, true}, {0701, true}, {0700, false}};
    for (const auto& c : cases) {
        const std::string folder = dir_.file("mode" + std::to_string(c.mode));
        ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
        ASSERT_EQ(0, ::chmod(folder.c_str(), c.mode));
        testsupport::LogCapture log;
        EXPECT_EQ("", platform::EnterPrivateFolder(folder));
        EXPECT_EQ(folder, WorkingDirectory());
        EXPECT_EQ(0700u, ModeOf(folder)) << std::oct << c.mode;
        EXPECT_EQ(c.logged, log.contains(folder + " was open to other users")) << std::oct << c.mode;
    }
}

// A file in the way, and a folder of another user (made with root's rights,
// as the tests run here): refused with a sentence naming the folder, and the
// working directory stays where it was.
TEST_F(EnterPrivateFolderTest, RefusesWhatItCannotUse)
{
    const std::string file = dir_.file("file");
    std::ofstream(file) << "x";
    const std::string foreign = dir_.file("foreign");
    ASSERT_EQ(0, ::mkdir(foreign.c_str(), 0755));
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(0, ::chown(foreign.c_str(), 65534, 65534));
    }

    const struct {
        std::string folder;
        std::string reason;
    } cases[] = {{file, "Not a directory"}, {foreign, "belongs to another user"}};
    const std::string before = WorkingDirectory();
    for (const auto& c : cases) {
        if (c.folder == foreign && !asRoot)
            continue;
        const std::string problem = platform::EnterPrivateFolder(c.folder);
        EXPECT_NE(std::string::npos, problem.find("The folder " + c.folder + " cannot be used")) << problem;
        EXPECT_NE(std::string::npos, problem.find(c.reason)) << problem;
        EXPECT_EQ(before, WorkingDirectory());
    }
    if (asRoot) {
        EXPECT_EQ(0755u, ModeOf(foreign));
    }
}
