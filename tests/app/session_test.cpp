// The main window with the real worker thread, connected over TLS to the
// test peer on loopback: the way into a session as the server answers it,
// input reaching the server, a long replay, and the requests of closing.
#include "app/veltrop_dlg.hpp"

#include "res/resource.hpp"
#include "tests/app/window_fixture.hpp"
#include "tests/support/certs.hpp"
#include "tools/tls_peer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

using apptest::ParseRequest;
using apptest::Request;
using ui::HeadlessWindow;
using namespace std::chrono_literals;

class SessionTest : public apptest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (IsSkipped())
            return;
        // The worker loads its trusted certificates by bare name.
        testsupport::WorkInCertificatesFolder();
        tools::TlsPeerConfig config;
        config.certFile = testsupport::Certificates().server.cert;
        config.keyFile = testsupport::Certificates().server.key;
        // Only the text is kept here: parsing happens on the test's thread,
        // so the peer reads as fast as the worker writes, sanitizers or not.
        config.onFrame = [this](std::size_t, const std::string& payload) {
            std::unique_lock<std::mutex> lock(mutex_);
            unparsed_.push_back(payload);
            if (holdAtSend_ && payload.find(R"("cmd":"send")") != std::string::npos) {
                held_ = true;
                changed_.wait_for(lock, 120s, [this] { return !holdAtSend_; });
            }
        };
        peer_ = std::make_unique<tools::TlsPeer>(config);
        settings.m_strServer = "localhost:" + std::to_string(peer_->port());
        Make(true);
    }

    void TearDown() override
    {
        Release();
        WindowTest::TearDown();
        peer_.reset();
    }

    // Every request received so far, in order.
    const std::vector<Request>& Received()
    {
        std::vector<std::string> fresh;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            fresh.swap(unparsed_);
        }
        for (const std::string& text : fresh)
            requests_.push_back(ParseRequest(text));
        return requests_;
    }

    // The requests received so far that satisfy `match`.
    std::vector<Request> Matching(const std::function<bool(const Request&)>& match)
    {
        std::vector<Request> found;
        for (const Request& r : Received())
            if (match(r))
                found.push_back(r);
        return found;
    }

    // From now on the peer stops reading at the first "send" command, until
    // Release: whatever the machine's speed, the client then runs into full
    // buffers and a full queue with the rest of a replay still unsent.
    void HoldAtFirstSend()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdAtSend_ = true;
    }

    bool Held()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }

    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            holdAtSend_ = false;
        }
        changed_.notify_all();
    }

    bool WaitFor(HeadlessWindow& w, const std::string& func, std::size_t count = 1)
    {
        return w.runUntil([&] { return Matching([&](const Request& r) { return r.func == func; }).size() >= count; });
    }

    bool WaitForStatus(HeadlessWindow& w, const std::string& text)
    {
        return w.runUntil([&] { return w.text(IDC_SESSION_STATUS) == text; });
    }

    // Once connected, in session "S" with `cache` as the stream so far, the
    // peer asks for all of it on behalf of `sender`. False when the window
    // never reports the connection.
    bool AskForReplay(HeadlessWindow& w, const std::string& cache, const std::string& sender)
    {
        if (!WaitForStatus(w, "Connected"))
            return false;
        settings.m_strJobname = "S";
        SetCache(cache);
        peer_->sendFrame(R"({"func":"session_cmd","cmd":"send","status":0,"sessionid":"S",)"
                         R"("data":{"msgtype":"getcache","licenseid":")" +
                         sender + R"(","cachepos":"0"}})");
        return true;
    }

    std::unique_ptr<tools::TlsPeer> peer_;

private:
    std::mutex mutex_;  // guards what the peer's thread writes: the three below
    std::vector<std::string> unparsed_;
    bool holdAtSend_ = false;
    bool held_ = false;
    std::condition_variable changed_;
    std::vector<Request> requests_;  // the test's thread only
};

// Connect, check a name in use, join as alternate provider on the second
// try, open; input then reaches the server as broadcasts, a getcache is
// answered, the user list arrives; closing sends session_disconnect twice
// and connection_stop last.
TEST_F(SessionTest, IntoTheSessionAndOut)
{
    Run([&](HeadlessWindow& w) {
        ASSERT_TRUE(WaitForStatus(w, "Connected"));
        StartWithFile(w, input, "S", "pw");
        ASSERT_TRUE(WaitFor(w, "session_check"));
        peer_->sendFrame(R"({"func":"session_check","status":1,"sessionid":"S"})");
        ASSERT_TRUE(WaitForStatus(w, "Session name in use. Hit start to join as alternate provider."));
        backend.responder().chooseNextFile(input);
        w.click(IDC_START);
        ASSERT_TRUE(WaitFor(w, "session_check", 2));
        peer_->sendFrame(R"({"func":"session_check","status":1,"sessionid":"S"})");
        ASSERT_TRUE(WaitFor(w, "session_open"));
        peer_->sendFrame(R"({"func":"session_open","status":0,"sessionid":"S"})");
        ASSERT_TRUE(WaitForStatus(w, "Session S opened"));

        Append(input, "hello world");
        ASSERT_TRUE(w.runUntil([&] { return w.text(IDC_TRANSFERRED) == "11"; }));
        EXPECT_EQ("11", w.text(IDC_BYTES_RECEIVED));
        EXPECT_EQ("input opened", w.text(IDC_INPUT_STATUS));
        peer_->sendFrame(R"({"func":"session_cmd","cmd":"send","status":0,"sessionid":"S",)"
                         R"("data":{"msgtype":"getcache","licenseid":"p9","cachepos":"6"}})");
        peer_->sendFrame(R"({"func":"session_cmd","cmd":"users","status":0,"sessionid":"S",)"
                         R"j("data":{"p9":"viewer","p1":"host (host)"}})j");
        ASSERT_TRUE(w.runUntil([&] { return w.count(IDC_USERS) == 2; }));
        EXPECT_EQ("host (host)", w.itemText(IDC_USERS, 0));
        ASSERT_TRUE(w.runUntil([&] { return !Matching([](const Request& r) { return r.cmd == "send"; }).empty(); }));

        const std::vector<Request> live = Matching([](const Request& r) { return r.cmd == "broadcast"; });
        ASSERT_EQ(1u, live.size());
        EXPECT_EQ("hello world", live[0].stream());
        EXPECT_EQ(0, live[0].streampos());
        const Request replay = Matching([](const Request& r) { return r.cmd == "send"; }).at(0);
        EXPECT_EQ("world", replay.stream());
        EXPECT_EQ(6, replay.streampos());
        EXPECT_EQ("p9", replay.data.at("licenseid"));
    });
    Destroy();
    const std::vector<Request> received = Received();
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ("connection_start", received.front().func);
    EXPECT_EQ("connection_stop", received.back().func);
    EXPECT_EQ(2u, Matching([](const Request& r) { return r.func == "session_disconnect"; }).size());
}

// A replay of 10 MB reaches the server complete and in order.
TEST_F(SessionTest, TenMegabyteReplayArrivesComplete)
{
    std::string cache(10 << 20, '\0');
    for (std::size_t i = 0; i < cache.size(); ++i)
        cache[i] = static_cast<char>((i * 7 + i / 4096) % 256);
    Run([&](HeadlessWindow& w) {
        ASSERT_TRUE(AskForReplay(w, cache, "SESSION_OWNER"));
        std::size_t expected = 0;
        ASSERT_TRUE(w.runUntil(
            [&] {
                expected = 0;
                for (const Request& r : Matching([](const Request& r) { return r.cmd == "broadcast"; }))
                    expected += r.stream().size();
                return expected >= cache.size();
            },
            120s));
    });
    std::string joined;
    for (const Request& r : Matching([](const Request& r) { return r.cmd == "broadcast"; })) {
        EXPECT_EQ(static_cast<long long>(joined.size()), r.streampos());
        joined += r.stream();
    }
    EXPECT_TRUE(joined == cache) << joined.size() << " bytes arrived";
}

// Closing in the middle of a long replay ends the program normally: what
// reached the server is an in-order prefix of the stream, no replay chunk
// follows the session's disconnect, and closing still says
// session_disconnect and connection_stop. The peer holds the replay up
// while the window closes; socket buffers and the queue take far less than
// the 32 MB of the stream.
TEST_F(SessionTest, ClosingMidReplay)
{
    const std::string cache(32 << 20, 'r');
    HoldAtFirstSend();
    Run([&](HeadlessWindow& w) {
        ASSERT_TRUE(AskForReplay(w, cache, "p2"));
        const bool held = w.runUntil([&] { return Held(); });
        w.close();
        Release();
        ASSERT_TRUE(held);
    });
    Destroy();
    std::size_t next = 0;
    for (const Request& r : Matching([](const Request& r) { return r.cmd == "send"; })) {
        EXPECT_EQ(static_cast<long long>(next), r.streampos());
        next += r.stream().size();
    }
    EXPECT_LT(next, cache.size());
    const std::vector<Request>& received = Received();
    const auto disconnect = std::find_if(received.begin(), received.end(),
                                         [](const Request& r) { return r.func == "session_disconnect"; });
    EXPECT_TRUE(std::none_of(disconnect, received.end(), [](const Request& r) { return r.cmd == "send"; }));
    EXPECT_EQ("connection_stop", received.back().func);
    EXPECT_EQ(2u, Matching([](const Request& r) { return r.func == "session_disconnect"; }).size());
}

}  // namespace
