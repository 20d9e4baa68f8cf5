// The session stream cache with a memory bound of a few blocks, so that
// short streams already reach the file: reads across memory and file, cuts
// and pads, the privacy of the file, and a disk that fails.
#include "app/stream_cache.hpp"

#include "tests/support/file_limits.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/runtime_dir.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

using testsupport::OpenFilesUnder;

constexpr StreamCache::Limits kSmall{64, 16};  // four blocks of 16 bytes in memory

std::string Pattern(std::size_t size, unsigned seed = 1)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251 + seed) % 253);
    return bytes;
}

std::string Read(const StreamCache& cache, std::uint64_t pos, std::size_t count)
{
    std::string bytes(count, '\0');
    bytes.resize(cache.read(pos, count, bytes.data()));
    return bytes;
}

// Appends in pieces that do not line up with the blocks.
void Feed(StreamCache& cache, const std::string& bytes, std::size_t piece = 7)
{
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        cache.append(std::string_view(bytes).substr(at, piece));
}

bool IsEmptyFolder(const std::string& folder)
{
    return std::filesystem::is_directory(folder) && std::filesystem::is_empty(folder);
}

class StreamCacheTest : public ::testing::Test {
protected:
    testsupport::CacheDirOverride cacheHome;
    std::string folder = cacheHome.path() + "/veltrop";
    std::vector<std::string> notices;
    StreamCache cache{kSmall};

    StreamCacheTest()
    {
        cache.setNoticeHandler([this](const std::string& text) { notices.push_back(text); });
    }
};

// Every window of the stream reads back exactly, from the file part, the
// memory part and across the boundary, while memory stays at its bound.
TEST_F(StreamCacheTest, ReadsAreExactAcrossMemoryAndFile)
{
    const std::string stream = Pattern(1000);
    Feed(cache, stream);
    ASSERT_EQ(stream.size(), cache.size());
    EXPECT_LE(cache.memoryBytes(), kSmall.memoryBytes);
    EXPECT_NE(-1, cache.fileDescriptor());

    for (std::size_t pos = 0; pos <= stream.size(); pos += 5) {
        for (std::size_t count : {1, 16, 33, 200, 2000})
            ASSERT_EQ(stream.substr(pos, count), Read(cache, pos, count)) << pos << " " << count;
    }
    EXPECT_EQ("", Read(cache, 5000, 10));
    EXPECT_TRUE(notices.empty());
}

// Cuts and pads land at any position, in memory or in the file, and the
// stream goes on from there; each case starts from a fresh stream and is
// checked against a plain string doing the same.
TEST_F(StreamCacheTest, CutsAndPadsAtAnyPosition)
{
    const std::string stream = Pattern(1000);
    for (std::uint64_t length : {999u, 990u, 960u, 950u, 936u, 500u, 17u, 16u, 0u, 1000u, 1001u, 1070u, 5000u}) {
        StreamCache cache(kSmall);
        Feed(cache, stream);
        std::string model = stream;
        cache.resize(length);
        model.resize(length);
        Feed(cache, Pattern(300, 9), 13);
        model += Pattern(300, 9);
        ASSERT_EQ(model.size(), cache.size()) << length;
        EXPECT_TRUE(Read(cache, 0, model.size()) == model) << length;
        EXPECT_LE(cache.memoryBytes(), kSmall.memoryBytes) << length;
    }
}

// The folder is made 0700; the file is 0600 with no name in it; clearing
// the cache gives the file back, so neither the folder nor the process
// holds anything afterwards; the next spill makes a new one.
TEST_F(StreamCacheTest, FileIsPrivateAndGoesWithClear)
{
    Feed(cache, Pattern(500));
    struct stat status {};
    ASSERT_EQ(0, stat(folder.c_str(), &status));
    EXPECT_EQ(0700u, status.st_mode & 07777);
    ASSERT_EQ(0, fstat(cache.fileDescriptor(), &status));
    EXPECT_EQ(0600u, status.st_mode & 07777);
    EXPECT_EQ(0u, status.st_nlink);
    EXPECT_TRUE(IsEmptyFolder(folder));
    const std::vector<std::string> open = OpenFilesUnder(folder);
    ASSERT_EQ(1u, open.size());
    EXPECT_NE(std::string::npos, open[0].find("(deleted)"));

    cache.clear();
    EXPECT_EQ(0u, cache.size());
    EXPECT_EQ(-1, cache.fileDescriptor());
    EXPECT_TRUE(OpenFilesUnder(folder).empty());
    EXPECT_TRUE(IsEmptyFolder(folder));

    Feed(cache, Pattern(200, 3));
    EXPECT_EQ(Pattern(200, 3), Read(cache, 0, 200));
}

// Both ways of making the file give a private file without a name.
TEST(AnonymousFileTest, PrivateAndNameless)
{
    using Method = platform::AnonymousFile::Method;
    for (Method method : {Method::unnamed, Method::unlinkedName}) {
        testsupport::TempDir dir;
        platform::AnonymousFile file;
        ASSERT_TRUE(file.create(dir.path(), method));
        struct stat status {};
        ASSERT_EQ(0, fstat(file.descriptor(), &status));
        EXPECT_EQ(0600u, status.st_mode & 07777);
        EXPECT_EQ(0u, status.st_nlink);
        EXPECT_TRUE(IsEmptyFolder(dir.path()));
        file.writeAt("abcdef", 6, 10);
        char back[6] = {};
        file.readAt(back, 6, 10);
        EXPECT_EQ("abcdef", std::string(back, 6));
        EXPECT_THROW(file.readAt(back, 6, 14), platform::FileError);
    }
    platform::AnonymousFile file;
    EXPECT_FALSE(file.create("/nonexistent-folder"));
}

// A disk that fails (here: writes past 32 bytes fail) keeps the blocks in
// memory, says so once, then drops the oldest at twice the bound; what is
// still held reads exactly, a lost part reads as nothing and is skipped.
// Once writes work again the cache says so and spills again.
TEST_F(StreamCacheTest, FailingDiskKeepsWhatItHolds)
{
    testsupport::LogCapture log;
    const std::string stream = Pattern(1000);
    std::uint64_t heldFrom = 0;
    {
        testsupport::FileSizeLimit limit(32);
        Feed(cache, stream);
        ASSERT_EQ(2u, notices.size());
        EXPECT_NE(std::string::npos, notices[0].find("disk write failed")) << notices[0];
        EXPECT_EQ("Stream cache: disk still failing, dropping the stream from byte 32", notices[1]);
        EXPECT_TRUE(log.contains("disk write failed"));
        EXPECT_LE(cache.memoryBytes(), 2 * kSmall.memoryBytes);

        EXPECT_EQ(stream.substr(0, 32), Read(cache, 0, 100));
        EXPECT_EQ("", Read(cache, 32, 100));
        heldFrom = cache.nextHeld(32);
        EXPECT_GT(heldFrom, 32u);
        EXPECT_LT(heldFrom, stream.size());
        EXPECT_EQ(heldFrom, cache.nextHeld(heldFrom - 1));
        EXPECT_EQ(stream.substr(heldFrom), Read(cache, heldFrom, 1000));
    }
    Feed(cache, Pattern(300, 5));
    ASSERT_EQ(3u, notices.size());
    EXPECT_EQ("Stream cache: writing to disk again", notices[2]);
    EXPECT_LE(cache.memoryBytes(), kSmall.memoryBytes);
    EXPECT_EQ(stream.substr(heldFrom) + Pattern(300, 5), Read(cache, heldFrom, 2000));
    EXPECT_EQ("", Read(cache, 40, 10));

    // A cut before the lost part forgets it.
    cache.resize(20);
    Feed(cache, Pattern(100, 6));
    EXPECT_EQ(stream.substr(0, 20) + Pattern(100, 6), Read(cache, 0, 200));
}

// A cache folder that cannot be made is reported like a full disk.
TEST_F(StreamCacheTest, UnusableFolderIsReported)
{
    std::ofstream(folder) << "a file where the folder should be";
    Feed(cache, Pattern(100));
    ASSERT_EQ(1u, notices.size());
    EXPECT_NE(std::string::npos, notices[0].find("cannot make a file in " + folder)) << notices[0];
    EXPECT_EQ(Pattern(100), Read(cache, 0, 100));
}

}  // namespace
