#include "net/ssl_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/net/client_fixture.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/wait.hpp"

using testsupport::Certificates;
using nettest::PollForTexts;
using testsupport::RecordingOwner;
using testsupport::WaitUntil;

namespace {

const std::string connectionStart = "{\"func\":\"connection_start\"}";

}  // namespace

// A connection to a trusted server: texts of 0, 5 and 65,535 bytes go out as
// exact frames, in order, and the server's answer comes back as its payload.
TEST(SSLclient, WritesExactFramesAndDeliversReplies)
{
    auto peer = nettest::StartPeer(Certificates().server);
    RecordingOwner owner(peer->port());
    testsupport::LogCapture log;
    SSLclient client(&owner);
    ASSERT_TRUE(client.connected);
    EXPECT_TRUE(log.contains("Verifying: /CN=Veltrop Test CA"));
    EXPECT_TRUE(log.contains("Verifying: /CN=localhost"));
    EXPECT_TRUE(log.contains("timer canceled at "));

    const std::string big(65535, 'b');
    client.write(connectionStart);
    client.write("");
    client.write("hello");
    client.write(big);
    const std::string expected =
        "27:" + connectionStart + "," + "0:," + "5:hello," + "65535:" + big + ",";
    ASSERT_TRUE(WaitUntil([&] {
        client.poll(false);
        return peer->received(0).size() >= expected.size();
    }));
    EXPECT_TRUE(peer->received(0) == expected) << "the frames differ";

    ASSERT_TRUE(PollForTexts(client, owner, 1));
    EXPECT_EQ(owner.texts()[0], "{\"func\":\"connection_start\",\"status\":0}");
    peer->sendFrame(big);
    ASSERT_TRUE(PollForTexts(client, owner, 2));
    EXPECT_TRUE(owner.texts()[1] == big);
    EXPECT_TRUE(client.connected);
}

// A service pass sends the queued frames and handles replies within its own
// pause, with no poll in between, and never pauses less than asked: on a
// working link, while it breaks, and once connected is false.
TEST(SSLclient, ServePassSendsRepliesAndPausesInFull)
{
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds pause{10};
    auto timedServe = [&](SSLclient& client) {
        const auto start = Clock::now();
        client.serve(pause);
        return Clock::now() - start;
    };

    auto peer = nettest::StartPeer(Certificates().server);
    RecordingOwner owner(peer->port());
    testsupport::LogCapture log;
    SSLclient client(&owner);
    ASSERT_TRUE(client.connected);
    client.write(connectionStart);
    const std::string big(65535, 'b');
    bool bigSent = false;
    std::vector<Clock::duration> pauses;
    // Each pass reads one header byte; 300 passes cover both replies many
    // times over.
    for (int pass = 0; pass < 300 && owner.texts().size() < 2; ++pass) {
        pauses.push_back(timedServe(client));
        if (!bigSent && owner.texts().size() == 1) {
            peer->sendFrame(big);
            bigSent = true;
        }
    }
    EXPECT_EQ(peer->received(0), "27:" + connectionStart + ",");
    ASSERT_EQ(owner.texts().size(), 2u);
    EXPECT_EQ(owner.texts()[0], "{\"func\":\"connection_start\",\"status\":0}");
    EXPECT_TRUE(owner.texts()[1] == big);

    peer->drop();
    ASSERT_TRUE(WaitUntil([&] { return peer->closed(0); }));
    EXPECT_TRUE(WaitUntil([&] {
        client.write("{}");
        pauses.push_back(timedServe(client));
        return !client.connected;
    }));
    // connected is false now: the pass still pauses.
    pauses.push_back(timedServe(client));

    for (const auto& taken : pauses)
        EXPECT_GE(taken, pause);
}

// The idle wait after a pass ends on each of its causes and on none other: a
// work signal raised before the pass (whose readiness the pass's own wait
// has already seen), one raised during the wait, a whole frame from the
// server (read in that one wait, header and all), and the deadline.
TEST(SSLclient, IdleWaitEndsOnWorkAFrameOrItsDeadline)
{
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds pause{10};
    constexpr auto ready = std::future_status::ready;
    auto peer = nettest::StartPeer(Certificates().server);
    peer->stopAnswering();
    RecordingOwner owner(peer->port());
    SSLclient client(&owner);
    ASSERT_TRUE(client.connected);
    // Far off: only the causes under test end these waits.
    auto waitInBackground = [&] {
        return std::async(std::launch::async, [&] { client.waitForWork(Clock::now() + std::chrono::minutes(5)); });
    };

    owner.workSignal.raise();
    client.serve(pause);
    EXPECT_EQ(waitInBackground().wait_for(std::chrono::seconds(30)), ready) << "raised before the pass";

    owner.workSignal.clear();
    client.serve(pause);
    auto waiting = waitInBackground();
    EXPECT_NE(waiting.wait_for(std::chrono::milliseconds(50)), ready);
    owner.workSignal.raise();
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(30)), ready) << "raised during the wait";

    owner.workSignal.clear();
    client.serve(pause);
    waiting = waitInBackground();
    EXPECT_NE(waiting.wait_for(std::chrono::milliseconds(50)), ready);
    peer->sendFrame("12345678901");
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), ready) << "a frame";
    EXPECT_EQ(owner.texts(), std::vector<std::string>{"12345678901"});

    client.serve(pause);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(100);
    client.waitForWork(deadline);
    EXPECT_GE(Clock::now(), deadline);
    EXPECT_TRUE(client.connected);
}

// The connected socket sends without delay (TCP_NODELAY), read back from the
// socket itself: the one descriptor of this process connected to the peer.
TEST(SSLclient, SocketSendsWithoutDelay)
{
    auto peer = nettest::StartPeer(Certificates().server);
    RecordingOwner owner(peer->port());
    SSLclient client(&owner);
    ASSERT_TRUE(client.connected);

    std::vector<int> toPeer;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
        const int port = address.ss_family == AF_INET ? ntohs(in->sin_port)
                                                      : address.ss_family == AF_INET6 ? ntohs(in6->sin6_port) : -1;
        if (port == peer->port())
            toPeer.push_back(fd);
    }
    ASSERT_EQ(1u, toPeer.size());
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    ASSERT_EQ(0, getsockopt(toPeer[0], IPPROTO_TCP, TCP_NODELAY, &noDelay, &size));
    EXPECT_NE(0, noDelay);
}

// Each case: bytes the server sends, then the frame "5:after,"; the texts the
// client hands on and the log lines it writes on the way.
struct ReaderCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> texts;  // before "after"
    int lengthErrors;
    int delimiterErrors;
};

std::string Filler(std::size_t size, char c = 'y')
{
    return std::string(size, c);
}

// A payload of 65,536 bytes whose text ends after "abc": how an oversized
// length must be read (a length that wrapped round in 32 bits would read only
// a few bytes and lose step).
const std::string oversizedBody = std::string("abc", 3) + '\0' + Filler(65532) + ",";

std::vector<ReaderCase> ReaderCases()
{
    return {
        {"five bytes", "5:hello,", {"hello"}, 0, 0},
        {"leading zeros", "007:abcdefg,", {"abcdefg"}, 0, 0},
        {"many leading zeros", std::string(300, '0') + "3:abc,", {"abc"}, 0, 0},
        {"x among digits", "12x3:" + Filler(123) + ",", {Filler(123)}, 1, 0},
        {"sign and space", "+ 5:hello,", {"hello"}, 2, 0},
        {"empty frame", "0:,", {}, 1, 0},
        {"colon without digits", ":,", {}, 1, 0},
        {"NUL at position 2", std::string("5:ab\0de,", 8), {"ab"}, 0, 0},
        {"NUL first", std::string("3:\0bc,", 6), {""}, 0, 0},
        {"wrong delimiter", "5:hello;", {"hello"}, 0, 1},
        {"65,535 bytes", "65535:" + Filler(65535) + ",", {Filler(65535)}, 0, 0},
        {"65,536 bytes dropped", "65536:" + Filler(65536) + ",", {}, 1, 0},
        {"above 32 bits unsigned", "4294967301:" + oversizedBody, {"abc"}, 0, 0},
        {"above 32 bits signed", "2147483653:" + oversizedBody, {"abc"}, 0, 0},
        {"twenty digits", "99999999999999999999:" + oversizedBody, {"abc"}, 0, 0},
    };
}

class FrameReading : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(FrameReading, DeliversTextsAndStaysInStep)
{
    const ReaderCase& c = GetParam();
    auto peer = nettest::StartPeer(Certificates().server);
    peer->stopAnswering();
    RecordingOwner owner(peer->port());
    SSLclient client(&owner);
    ASSERT_TRUE(client.connected);
    testsupport::LogCapture log;
    owner.failureReported = true;

    peer->sendRaw(c.bytes + "5:after,");
    auto expected = c.texts;
    expected.push_back("after");
    ASSERT_TRUE(PollForTexts(client, owner, expected.size()));
    EXPECT_EQ(owner.texts(), expected);
    EXPECT_EQ(log.count("NetString length error"), c.lengthErrors);
    EXPECT_EQ(log.count("NetString delimiter error"), c.delimiterErrors);
    EXPECT_FALSE(owner.failureReported);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameReading, ::testing::ValuesIn(ReaderCases()),
                         [](const auto& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// Frames written right after construction go out with one blocking poll.
TEST(SSLclient, BlockingPollFlushesQueuedFrames)
{
    auto peer = nettest::StartPeer(Certificates().server);
    RecordingOwner owner(peer->port());
    SSLclient client(&owner);
    ASSERT_TRUE(client.connected);
    client.write("one");
    client.write("two");
    client.poll(true);
    EXPECT_TRUE(WaitUntil([&] { return peer->received(0) == "3:one,3:two,"; }));
}

// With a header read outstanding, the blocking poll waits for the server's
// next byte; a cut from another thread ends the wait too.
TEST(SSLclient, BlockingPollWaitsForTheServerOrACut)
{
    auto peer = nettest::StartPeer(Certificates().server);
    peer->stopAnswering();
    for (bool byServer : {true, false}) {
        SCOPED_TRACE(byServer ? "server sends" : "cut");
        RecordingOwner owner(peer->port());
        SSLclient client(&owner);
        ASSERT_TRUE(client.connected);
        client.poll(false);  // resets the io_context after construction
        client.poll(false);  // starts the header read
        client.write("bye");
        auto done = std::async(std::launch::async, [&] { client.poll(true); });
        const std::size_t index = peer->connections() - 1;
        ASSERT_TRUE(WaitUntil([&] { return peer->received(index) == "3:bye,"; }));
        EXPECT_EQ(done.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        if (byServer)
            peer->sendRaw("7");
        else
            owner.breaker.cut();
        ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
}

// A server that announces a payload and goes silent holds the reader inside
// its blocking read; a cut from another thread frees it, and the connection
// then counts as broken at the next write.
TEST(SSLclient, CutFreesAReaderStuckInAPayload)
{
    auto peer = nettest::StartPeer(Certificates().server);
    peer->stopAnswering();
    RecordingOwner owner(peer->port());
    SSLclient client(&owner);
    ASSERT_TRUE(client.connected);
    peer->sendRaw("10:abc");
    auto worker = std::async(std::launch::async, [&] {
        for (int pass = 0; pass < 100000 && client.connected; ++pass) {
            client.write("ping");
            client.poll(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return peer->received(0).find("4:ping,") != std::string::npos; }));
    owner.breaker.cut();
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(client.connected);
    EXPECT_TRUE(owner.texts().empty());
}

// A dropped connection is noticed when a write fails.
TEST(SSLclient, WriteAfterDropClearsConnected)
{
    auto peer = nettest::StartPeer(Certificates().server);
    RecordingOwner owner(peer->port());
    testsupport::LogCapture log;
    SSLclient client(&owner);
    ASSERT_TRUE(client.connected);
    peer->drop();
    ASSERT_TRUE(WaitUntil([&] { return peer->closed(0); }));
    EXPECT_TRUE(WaitUntil([&] {
        client.write("{\"func\":\"connection_keepalive\"}\n");
        client.poll(false);
        return !client.connected;
    }));
    EXPECT_TRUE(log.contains("write error : "));
}

// Destroying a usable client closes TCP and sends nothing more.
TEST(SSLclient, DestructionClosesWithoutSending)
{
    auto peer = nettest::StartPeer(Certificates().server);
    RecordingOwner owner(peer->port());
    {
        SSLclient client(&owner);
        ASSERT_TRUE(client.connected);
        client.write("x");
    }
    EXPECT_TRUE(WaitUntil([&] { return peer->closed(0); }));
    EXPECT_EQ(peer->received(0), "");
}

// A cut made while no client is attached (between attempts) still breaks the
// next client as soon as it attaches: a stopping worker cannot be caught by a
// connection made just after the cut.
TEST(SSLclient, CutIsRememberedForTheNextClient)
{
    auto peer = nettest::StartPeer(Certificates().server);
    RecordingOwner owner(peer->port());
    owner.breaker.cut();
    SSLclient client(&owner);
    EXPECT_TRUE(WaitUntil([&] {
        client.write("ping");
        client.poll(false);
        return !client.connected;
    }));
    EXPECT_TRUE(WaitUntil([&] { return peer->closed(0); }));
}
