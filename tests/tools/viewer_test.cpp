#include "tools/viewer.hpp"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"
#include "tests/support/wait.hpp"
#include "tests/tools/participant.hpp"
#include "tests/tools/running_viewer.hpp"
#include "tools/session_server.hpp"
#include "tools/stream_chunks.hpp"
#include "tools/stream_placer.hpp"
#include "worker/stream_text.hpp"

namespace {

using toolstest::IsCmd;
using toolstest::Participant;
using toolstest::RunningViewer;
using tools::DataOf;
using tools::Message;
using tools::TextMap;

std::string RandomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Broadcasts `bytes` from `pos` on in chunks, as the program's input pump does.
void Pump(Participant& provider, std::size_t pos, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size(); done += maxChunkBytes)
        provider.broadcast("s", pos + done, bytes.substr(done, maxChunkBytes));
}

// Answers the next getcache as the program does: "send" chunks from the
// asked position to the end of its cache, each naming the asker; `lost`
// chunks from the first are left out, as the program drops those that find
// its queue full. Returns the asked position.
std::size_t AnswerGetcache(Participant& owner, const std::string& cache, std::size_t lost = 0)
{
    const Message asked = owner.nextWhere([](const Message& m) {
        return IsCmd(m, "send") && DataOf(m, "msgtype") == "getcache";
    });
    const std::string asker = DataOf(asked, "licenseid");
    const std::size_t from = std::stoul(DataOf(asked, "cachepos"));
    for (std::size_t pos = from + lost * maxChunkBytes; pos < cache.size(); pos += maxChunkBytes)
        owner.request("session_cmd", "s", std::string("send"),
                      TextMap{{"licenseid", asker},
                              {"stream", tools::EncodeStream(cache.substr(pos, maxChunkBytes))},
                              {"streampos", std::to_string(pos)}});
    return from;
}

class ViewerTest : public ::testing::Test {
protected:
    tools::ViewerConfig viewerConfig(std::uint64_t stopAfter)
    {
        tools::ViewerConfig config;
        config.port = std::to_string(server.port());
        config.caFile = testsupport::Certificates().trustedCa;
        config.session = "s";
        config.password = "pw";
        config.joinWait = std::chrono::seconds(30);
        config.stopAfter = stopAfter;
        return config;
    }

    // Waits until the owner's user list shows `count` participants.
    static void AwaitUsers(Participant& owner, std::size_t count)
    {
        owner.nextWhere([count](const Message& m) { return IsCmd(m, "users") && m.data->size() == count; });
    }

    tools::SessionServer server{toolstest::ServerConfig()};
};

}  // namespace

// Chunks placed by position come out once each, in order, whatever order
// and overlap they arrive in.
TEST(StreamPlacer, WritesEachByteOnceInOrder)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint64_t, std::string>> chunks;
        std::string output;
    };
    const Case cases[] = {
        {"in order", {{0, "abc"}, {3, "def"}}, "abcdef"},
        {"gap filled later", {{3, "def"}, {0, "abc"}}, "abcdef"},
        {"overlap", {{0, "abcd"}, {2, "cdef"}}, "abcdef"},
        {"repeat", {{0, "abc"}, {0, "abc"}}, "abc"},
        {"inside what is written", {{0, "abcdef"}, {2, "cd"}}, "abcdef"},
        {"replay over held live chunks", {{6, "gh"}, {3, "def"}, {0, "abcdefg"}}, "abcdefgh"},
        {"two held chunks at one place", {{3, "d"}, {3, "def"}, {0, "abc"}}, "abcdef"},
        {"gap never filled", {{0, "ab"}, {5, "xy"}}, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        tools::StreamPlacer placer([&](std::string_view bytes) { output.append(bytes); });
        for (const auto& [pos, bytes] : c.chunks)
            placer.place(pos, bytes);
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(placer.written(), c.output.size());
    }
}

// A viewer that joins after 500 KiB asks the owner for the stream from 0,
// gets it as a replay, then the live rest, and writes all of it unchanged.
TEST_F(ViewerTest, LateJoinerGetsTheWholeStream)
{
    const std::string early = RandomBytes(500 * 1024, 1);
    const std::string live = RandomBytes(300 * 1024 + 7, 2);
    Participant owner(server.port());
    ASSERT_EQ(owner.open("s", "pw", "owner").status, 0);
    Pump(owner, 0, early);
    owner.sync();

    RunningViewer viewer(viewerConfig(early.size() + live.size()));
    AnswerGetcache(owner, early);
    Pump(owner, early.size(), live);

    EXPECT_EQ(viewer.result(), 0);
    EXPECT_TRUE(viewer.output() == early + live) << "output of " << viewer.output().size() << " bytes differs";
}

// When replay chunks are lost, the chunks after the gap wait, and the viewer
// asks again from where its output stands.
TEST_F(ViewerTest, AsksAgainWhenReplayChunksAreLost)
{
    const std::string stream = RandomBytes(5 * maxChunkBytes, 4);
    Participant owner(server.port());
    ASSERT_EQ(owner.open("s", "pw", "owner").status, 0);
    Pump(owner, 0, stream);
    owner.sync();

    tools::ViewerConfig config = viewerConfig(stream.size());
    config.gapWait = std::chrono::milliseconds(100);
    RunningViewer viewer(config);
    EXPECT_EQ(AnswerGetcache(owner, stream, 2), 0u);
    EXPECT_EQ(AnswerGetcache(owner, stream), 0u);
    EXPECT_EQ(viewer.result(), 0);
    EXPECT_TRUE(viewer.output() == stream);
}

// A viewer started before the session waits for it; when the owner leaves
// it joins the next session of that name and appends its new stream.
TEST_F(ViewerTest, WaitsForTheSessionAndFollowsItsNextOpening)
{
    RunningViewer viewer(viewerConfig(11));
    for (const std::string part : {"first", "second"}) {
        SCOPED_TRACE(part);
        Participant owner(server.port());
        ASSERT_EQ(owner.open("s", "pw", "owner").status, 0);
        AwaitUsers(owner, 2);
        owner.broadcast("s", 0, part);
        if (part == "first") {
            ASSERT_TRUE(testsupport::WaitUntil([&] { return viewer.output() == "first"; }));
            owner.request("session_disconnect", "s");
            owner.sync();
        }
    }
    EXPECT_EQ(viewer.result(), 0);
    EXPECT_EQ(viewer.output(), "firstsecond");
}

// A wrong password ends the viewer with a failure instead of retrying.
TEST_F(ViewerTest, WrongPasswordEndsTheViewer)
{
    Participant owner(server.port());
    ASSERT_EQ(owner.open("s", "pw", "owner").status, 0);
    tools::ViewerConfig config = viewerConfig(0);
    config.password = "nope";
    RunningViewer viewer(config);
    EXPECT_EQ(viewer.result(), 1);
    EXPECT_EQ(viewer.output(), "");
}

// The program itself: password from a file, output to a file, ends after
// the asked number of bytes.
TEST_F(ViewerTest, ProgramWritesTheStreamToAFile)
{
    testsupport::TempDir folder;
    const std::string passwordFile = folder.path() + "/password";
    const std::string outputFile = folder.path() + "/out.bin";
    std::ofstream(passwordFile) << "pw\n";
    const std::string stream = RandomBytes(100000, 3);
    Participant owner(server.port());
    ASSERT_EQ(owner.open("s", "pw", "owner").status, 0);
    Pump(owner, 0, stream);
    owner.sync();

    std::atomic<int> status{-1};
    std::thread program([&] {
        const std::string command = std::string("timeout 60 ") + VELTROP_VIEWER + " --session s --password-file " +
                                    passwordFile + " --port " + std::to_string(server.port()) + " --ca " +
                                    testsupport::Certificates().trustedCa + " --output " + outputFile + " --bytes " +
                                    std::to_string(stream.size()) + " --wait 30 --quiet";
        status = std::system(command.c_str());
    });
    AnswerGetcache(owner, stream);
    program.join();
    EXPECT_EQ(status, 0);
    std::ostringstream written;
    written << std::ifstream(outputFile, std::ios::binary).rdbuf();
    EXPECT_TRUE(written.str() == stream) << "file of " << written.str().size() << " bytes differs";
}
