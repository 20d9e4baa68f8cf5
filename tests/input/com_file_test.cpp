#include "input/com_file.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace {

constexpr std::int32_t kNoon = 12 * 3600 * 1000;

// A device on a file in a fresh folder, with a clock the test moves.
class ComFileTest : public ::testing::Test {
protected:
    ComFileTest() : path(dir.file("input.bin")), device([this] { return now; }) {}

    void Append(const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << bytes;
    }

    // What one timer tick of the window takes: every byte available, and the
    // size of each chunk read on the way.
    static std::string Drain(CComFile& file, std::vector<int>* chunks = nullptr)
    {
        std::string got;
        for (int i = 0; i < (1 << 22) && file.IsDataAvailable(); ++i) {
            if (chunks && file.m_nPos == 0)
                chunks->push_back(file.m_nCount);
            got += file.ReadByte();
        }
        return got;
    }
    std::string Drain() { return Drain(device); }

    // The same tick with block reads of at most `block` bytes.
    static std::string DrainBlocks(CComFile& file, std::size_t block)
    {
        std::string got;
        std::string buffer(block, '\0');
        for (std::size_t n; got.size() < (1u << 22) && (n = file.ReadBytes(buffer.data(), block)) > 0;)
            got.append(buffer, 0, n);
        return got;
    }

    static std::string Pattern(std::size_t size)
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + i / 251);
        return bytes;
    }

    testsupport::TempDir dir;
    std::string path;
    std::int32_t now = kNoon;
    CComFile device;
};

// A file that exists at Open is delivered whole, from its first byte, in
// chunks of at most 4096 bytes within one drain; the last byte is not held
// back, and nothing more comes while the file stays as it is.
TEST_F(ComFileTest, DeliversTheWholeFileInOneDrain)
{
    struct Case {
        std::size_t size;
        std::vector<int> chunks;
    };
    const std::vector<Case> cases = {
        {0, {}},
        {1, {1}},
        {2, {2}},
        {4096, {4096}},
        {10000, {4096, 4096, 1808}},
    };
    for (const Case& c : cases) {
        testsupport::TempDir caseDir;
        const std::string casePath = caseDir.file("f");
        std::ofstream(casePath, std::ios::binary) << Pattern(c.size);
        CComFile file([this] { return now; });
        ASSERT_EQ(TRUE, file.Open(casePath));
        std::vector<int> chunks;
        EXPECT_EQ(Pattern(c.size), Drain(file, &chunks)) << c.size;
        EXPECT_EQ(c.chunks, chunks) << c.size;
        EXPECT_EQ(FALSE, file.IsDataAvailable()) << c.size;
        EXPECT_EQ(static_cast<std::int64_t>(c.size), file.m_nFilePos) << c.size;
    }
}

// Block reads give the same bytes as byte reads, in blocks of any size, and
// pick up where byte reads left a chunk; they follow growth and a file that
// shrank below the read position as byte reads do, and a closed device or a
// missing file gives nothing.
TEST_F(ComFileTest, BlockReadsFollowTheFile)
{
    const std::string bytes = Pattern(200000);
    Append(bytes);
    for (std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{65536}}) {
        CComFile file([this] { return now; });
        ASSERT_EQ(TRUE, file.Open(path));
        ASSERT_EQ(TRUE, file.IsDataAvailable());
        const char first = file.ReadByte();
        EXPECT_TRUE(first + DrainBlocks(file, block) == bytes) << block;
        EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), file.m_nFilePos) << block;
        EXPECT_EQ(FALSE, file.IsDataAvailable()) << block;
    }

    ASSERT_EQ(TRUE, device.Open(path));
    EXPECT_EQ(bytes.size(), DrainBlocks(device, 65536).size());
    Append("z");
    EXPECT_EQ("z", DrainBlocks(device, 65536));
    ASSERT_EQ(0, ::truncate(path.c_str(), 10));
    EXPECT_EQ("", DrainBlocks(device, 65536));
    Append(std::string(bytes.size() - 9, 'a'));
    EXPECT_EQ("", DrainBlocks(device, 65536));
    Append("bc");
    EXPECT_EQ("bc", DrainBlocks(device, 65536));

    Append("after");
    device.Close();
    EXPECT_EQ("", DrainBlocks(device, 65536));
    CComFile missing([this] { return now; });
    missing.Open(dir.file("missing"));
    EXPECT_EQ("", DrainBlocks(missing, 65536));
}

// Growth between ticks arrives on the next tick, a single appended byte at
// once; a tick without growth gives nothing.
TEST_F(ComFileTest, FollowsAppendedData)
{
    Append(Pattern(100));
    ASSERT_EQ(TRUE, device.Open(path));
    EXPECT_EQ(Pattern(100), Drain());
    EXPECT_EQ("", Drain());
    Append(std::string(100, 'g'));
    EXPECT_EQ(std::string(100, 'g'), Drain());
    Append("z");
    EXPECT_EQ("z", Drain());
    EXPECT_EQ("", Drain());
}

// A missing file (or an empty path) does not fail Open; the file is tried
// again at most every 5 seconds and, once it exists, read from its start.
TEST_F(ComFileTest, WaitsForAMissingFile)
{
    CComFile empty([this] { return now; });
    EXPECT_EQ(TRUE, empty.Open(""));
    EXPECT_EQ(FALSE, empty.IsDataAvailable());

    EXPECT_EQ(TRUE, device.Open(path));
    EXPECT_EQ(TRUE, device.m_bOpen);
    EXPECT_EQ(nullptr, device.m_pFile);
    EXPECT_EQ("", Drain());
    Append("hello");
    now += 4999;
    EXPECT_EQ("", Drain());
    now += 1;
    EXPECT_EQ("hello", Drain());
}

// The spacing of open attempts: a later attempt waits until 5 seconds after
// the last one; a time of day before the last attempt (midnight passed) does
// not hold the file back for a day.
TEST_F(ComFileTest, ReopenAttemptsAreSpaced)
{
    constexpr std::int32_t kLastSecond = 86399 * 1000;
    struct Case {
        const char* name;
        std::int32_t first, second;
        bool opened;
    };
    const std::vector<Case> cases = {
        {"same time", kNoon, kNoon, false},
        {"4.999 s later", kNoon, kNoon + 4999, false},
        {"5 s later", kNoon, kNoon + 5000, true},
        {"an hour later", kNoon, kNoon + 3600000, true},
        {"across midnight", kLastSecond, 500, true},
        {"clock set back", kNoon, kNoon - 1, true},
    };
    for (const Case& c : cases) {
        testsupport::TempDir caseDir;
        const std::string casePath = caseDir.file("late");
        std::int32_t clock = c.first;
        CComFile file([&] { return clock; });
        file.Open(casePath);
        std::ofstream(casePath, std::ios::binary) << "ab";
        clock = c.second;
        EXPECT_EQ(c.opened ? TRUE : FALSE, file.IsDataAvailable()) << c.name;
        EXPECT_EQ(c.opened, file.m_pFile != nullptr) << c.name;
    }
}

// ReadByte with nothing buffered gives 0 and changes nothing.
TEST_F(ComFileTest, ReadByteWithoutDataGivesZero)
{
    EXPECT_EQ(0, device.ReadByte());
    Append("xy");
    device.Open(path);
    EXPECT_EQ("xy", Drain());
    EXPECT_EQ(0, device.ReadByte());
    EXPECT_EQ(2, device.m_nPos);
    EXPECT_EQ(2, device.m_nCount);
}

// Open on an open device closes it first and follows the new file from its
// beginning, whatever was read from the old one.
TEST_F(ComFileTest, OpenAgainStartsTheNewFileAtItsBeginning)
{
    Append(Pattern(5000));
    device.Open(path);
    Drain();
    const std::string other = dir.file("other.bin");
    std::ofstream(other, std::ios::binary) << "new";
    now += CComFile::reopenSpacing;
    ASSERT_EQ(TRUE, device.Open(other));
    EXPECT_EQ("new", Drain());
}

// A closed device reports nothing however it is polled, with 100 bytes of
// its chunk unread and the file growing; closing twice is harmless.
TEST_F(ComFileTest, ClosedDeviceDeliversNothing)
{
    Append(Pattern(200));
    device.Open(path);
    ASSERT_EQ(TRUE, device.IsDataAvailable());
    for (int i = 0; i < 100; ++i)
        device.ReadByte();
    device.Close();
    device.Close();
    EXPECT_EQ(FALSE, device.m_bOpen);
    Append("more");
    for (int tick = 0; tick < 3; ++tick) {
        now += CComFile::reopenSpacing;
        EXPECT_EQ(FALSE, device.IsDataAvailable());
    }
    EXPECT_EQ(nullptr, device.m_pFile);
    EXPECT_EQ(100, device.m_nCount - device.m_nPos);
}

// A file that shrinks below the read position gives nothing until it grows
// past that position again; then the bytes from there on arrive.
TEST_F(ComFileTest, ShrunkFileResumesAtTheOldPosition)
{
    Append(Pattern(100));
    device.Open(path);
    Drain();
    ASSERT_EQ(0, ::truncate(path.c_str(), 10));
    EXPECT_EQ("", Drain());
    Append(std::string(90, 'a'));
    EXPECT_EQ("", Drain());
    Append("bc");
    EXPECT_EQ("bc", Drain());
}

// A device that followed a file past 2 GiB and lost it resumes at the
// remembered offset, and keeps counting past it.
TEST_F(ComFileTest, ResumesPastTwoGibibytes)
{
    const std::int64_t offset = (std::int64_t{1} << 31) + 10;
    {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_NE(-1, fd);
        ASSERT_EQ(0, ::ftruncate(fd, offset));
        ::close(fd);
    }
    device.Open(path);
    // As after a file error at that offset: the file is dropped.
    device.m_pFile.reset();
    device.m_nFilePos = offset;
    Append("tail");
    now += CComFile::reopenSpacing;
    EXPECT_EQ("tail", Drain());
    EXPECT_EQ(offset + 4, device.m_nFilePos);

    device.m_pFile.reset();
    Append("!");
    now += CComFile::reopenSpacing;
    EXPECT_EQ("!", Drain());
}

// Neither a folder nor a named pipe is followed (a pipe cannot be positioned
// at the remembered offset); opening a pipe without a writer does not block.
TEST_F(ComFileTest, PathsThatAreNotFilesDeliverNothing)
{
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    for (const std::string& name : {dir.path(), pipe}) {
        CComFile file([this] { return now; });
        EXPECT_EQ(TRUE, file.Open(name)) << name;
        EXPECT_EQ(FALSE, file.IsDataAvailable()) << name;
        EXPECT_EQ(nullptr, file.m_pFile) << name;
    }
}

}  // namespace
