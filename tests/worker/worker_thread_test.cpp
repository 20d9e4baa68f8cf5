#include "worker/socket_thread.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.hpp"
#include "tests/support/refused_port.hpp"
#include "tests/worker/worker_thread_fixture.hpp"

namespace workertest {
namespace {

using std::chrono::seconds;

const std::string failed = "CONNECTION_FAILED";
const std::string connected = "CONNECTED";

// connection_start is the first frame; texts the window queued before Stop,
// connection_stop last, reach the server in order before the worker ends.
TEST_F(WorkerThreadTest, QueuedTextsReachTheServerBeforeStopEnds)
{
    TrustAs({"cacert.pem"});
    StartPeer(testsupport::Certificates().server);
    StartWorker(PeerServer());
    ASSERT_TRUE(WaitFor([&] { return !statuses.empty(); }));
    EXPECT_EQ(std::vector<std::string>{connected}, statuses);
    EXPECT_FALSE(worker->IsOnLanServer());

    std::vector<std::string> expected = {connectionStart};
    for (int i = 0; i < 20; ++i) {
        const std::string text = "{\"func\":\"session_cmd\",\"n\":\"" + std::to_string(i) + "\"}";
        ASSERT_TRUE(worker->SendToWorker(text));
        expected.push_back(text);
    }
    expected.push_back(connectionStop);
    worker->Stop();

    EXPECT_FALSE(worker->connected);
    EXPECT_EQ(1, log.count("Socket thread quitting"));
    EXPECT_EQ(1, log.count("Network communication terminated"));
    EXPECT_EQ(0, log.count("Thread did not shut down correctly"));
    ASSERT_TRUE(WaitFor([&] { return Payloads(0).size() >= expected.size(); }));
    EXPECT_EQ(expected, Payloads(0));
    EXPECT_EQ(1u, peer->connections());
    EXPECT_TRUE(WaitFor([&] { return peer->closed(0); }));
}

std::string Numbered(int n)
{
    return "{\"n\":" + std::to_string(n) + "}";
}

// On an idle link a keepalive follows connection_start after more than 10
// seconds; while the window keeps "main2back" busy for longer than that no
// keepalive goes out, and one follows once the queue is empty.
TEST_F(WorkerThreadTest, KeepaliveOnlyOnAQuietLink)
{
    using Clock = std::chrono::steady_clock;
    TrustAs({"cacert.pem"});
    StartPeer(testsupport::Certificates().server);
    const Clock::time_point started = Clock::now();
    StartWorker(PeerServer());
    ASSERT_TRUE(WaitFor([&] { return Payloads(0).size() >= 2; }));
    const std::vector<Frame> idle = Frames();
    ASSERT_EQ(connectionStart, idle[0].payload);
    ASSERT_EQ(keepalive, idle[1].payload);
    // connection_start is written after `started`, and the keepalive more
    // than 10 whole seconds after it: a late test or peer thread only makes
    // the measured time longer.
    EXPECT_GE(idle[1].arrived - started, seconds(10));

    // Busy phase: the queue is topped up to 120 texts until it has stayed
    // non-empty for 13 seconds in a row, longer than a keepalive can stay
    // due. Each look at the queue comes just before a send, and between two
    // looks it only shrinks, so looks that all see at least 2 texts mean it
    // never ran empty (1 could be the one sent after the previous look).
    // A run starts once the queue is full. A correct worker takes one text
    // per pass of at least 10 ms, so draining a full queue takes over 1.18
    // seconds: a run that drains with the test thread away that long was
    // not the worker's fault, and a new run starts, a bounded number of
    // times.
    constexpr std::size_t full = 120;
    constexpr auto stall = std::chrono::seconds(1);
    constexpr int stallsAllowed = 3;
    int sent = 0;
    int stalls = 0;
    bool running = false;  // whether a run is under way
    Clock::time_point runStart;
    int runFirst = 0;  // first text the worker took during the run
    int runLast = -1;  // last text it took during the run
    Clock::time_point lastLook = Clock::now();
    for (;;) {
        const std::size_t waiting = worker->QueuedRequests();
        const Clock::time_point look = Clock::now();
        const Clock::duration sinceLastLook = look - lastLook;
        lastLook = look;
        if (running && waiting < 2) {
            ASSERT_GE(sinceLastLook, stall) << "the queue ran dry while the test kept topping it up";
            running = false;
            if (++stalls > stallsAllowed)
                GTEST_SKIP() << "the test thread stalled in each of " << stalls << " runs";
        }
        if (!running && waiting >= full) {
            running = true;
            runStart = look;
            runFirst = sent - static_cast<int>(waiting);
        }
        if (running && look - runStart >= seconds(13)) {
            runLast = sent - static_cast<int>(waiting) - 1;
            break;
        }
        if (waiting < full)
            ASSERT_TRUE(worker->SendToWorker(Numbered(sent++)));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Drain();
    }

    ASSERT_TRUE(WaitFor([&] {
        const auto payloads = Payloads(0);
        return payloads.size() >= 2 && payloads.back() == keepalive
            && payloads[payloads.size() - 2] == Numbered(sent - 1);
    }));
    const std::vector<std::string> payloads = Payloads(0);
    const auto first = std::find(payloads.begin(), payloads.end(), Numbered(runFirst));
    ASSERT_GE(payloads.end() - first, runLast - runFirst + 1);
    for (int i = runFirst; i <= runLast; ++i)
        ASSERT_EQ(Numbered(i), first[i - runFirst]) << "a keepalive while the queue was never empty";
}

// Context switches so far of this process's thread with that name; -1
// when there is no such thread.
long ThreadSwitches(const std::string& name)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string taskName;
        if (!std::getline(comm, taskName) || taskName != name)
            continue;
        std::ifstream status(task.path() / "status");
        long switches = 0;
        for (std::string line; std::getline(status, line);) {
            std::istringstream fields(line);
            std::string key;
            long count = 0;
            if (fields >> key >> count && (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:"))
                switches += count;
        }
        return switches;
    }
    return -1;
}

// An idle link: the worker sleeps instead of passing every 10 ms (which would
// make some 300 switches in 3 seconds), yet a reply from the server and a
// request from the window are each handled at once, not when the keepalive
// next wakes it, 10 seconds after connection_start.
TEST_F(WorkerThreadTest, IdleWorkerWakesOnlyForWork)
{
    TrustAs({"cacert.pem"});
    StartPeer(testsupport::Certificates().server);
    StartWorker(PeerServer());
    ASSERT_TRUE(WaitFor([&] { return !statuses.empty() && !Frames().empty(); }));
    const auto started = Frames().at(0).arrived;

    const long before = ThreadSwitches(SocketThread::threadName);
    ASSERT_GE(before, 0) << "no thread named " << SocketThread::threadName;
    std::this_thread::sleep_for(seconds(3));
    EXPECT_LT(ThreadSwitches(SocketThread::threadName) - before, 30);

    peer->sendRaw(R"(38:{"func":"connection_start","status":0},)");
    ASSERT_TRUE(WaitFor([&] { return statuses.size() >= 2; }));
    const std::string text = R"({"func":"session_cmd"})";
    ASSERT_TRUE(worker->SendToWorker(text));
    ASSERT_TRUE(WaitFor([&] { return Frames().size() >= 2; }));
    const auto handled = std::chrono::steady_clock::now();

    EXPECT_EQ((std::vector<std::string>{connected, connected}), statuses);
    EXPECT_EQ((std::vector<std::string>{connectionStart, text}), Payloads(0));
    // Not a speed bound: whatever woke the worker came before the keepalive
    // deadline, the only other thing that ends its wait.
    EXPECT_LT(handled - started, SocketThread::keepaliveAfter);
}

// A connection the server drops is noticed through the failed keepalive and
// rebuilt after the pause; the new connection starts with connection_start
// and the window sees only the two successful starts, no failure.
TEST_F(WorkerThreadTest, DroppedConnectionIsRebuiltWithoutNotice)
{
    TrustAs({"cacert.pem"});
    StartPeer(testsupport::Certificates().server);
    StartWorker(PeerServer());
    ASSERT_TRUE(WaitFor([&] { return !statuses.empty() && peer->handshaken(0); }));
    peer->drop();

    ASSERT_TRUE(WaitFor([&] { return statuses.size() >= 2; }));
    EXPECT_EQ((std::vector<std::string>{connected, connected}), statuses);
    EXPECT_TRUE(log.contains("write error : "));
    EXPECT_EQ(2u, peer->connections());
    EXPECT_EQ(connectionStart, Payloads(1).at(0));
    EXPECT_EQ(std::vector<std::string>{connectionStart}, Payloads(0));
}

// A server that stays silent while the worker flushes: Stop gives up after
// its wait, says so, clears connected, and still ends the worker (the
// connection is cut) before it returns.
TEST_F(WorkerThreadTest, StopEndsWithASilentServer)
{
    TrustAs({"cacert.pem"});
    StartPeer(testsupport::Certificates().server, false);
    StartWorker(PeerServer());
    ASSERT_TRUE(WaitFor([&] { return !statuses.empty(); }));

    worker->Stop();
    EXPECT_FALSE(worker->connected);
    EXPECT_EQ(1, log.count("Thread did not shut down correctly"));
    EXPECT_EQ(1, log.count("Network communication terminated"));
    EXPECT_EQ((std::vector<std::string>{connectionStart, connectionStop}), Payloads(0));
}

// A server that announces a frame and never sends its payload holds the
// worker in the payload read; with texts still queued, Stop gives up waiting,
// cuts the link and returns, and the worker ends instead of going on trying to
// forward them. (Without that, Stop never returns and ctest's time limit ends
// the run.)
TEST_F(WorkerThreadTest, StopEndsWhenTheServerStallsInAFrame)
{
    TrustAs({"cacert.pem"});
    StartPeer(testsupport::Certificates().server, false);
    StartWorker(PeerServer());
    ASSERT_TRUE(WaitFor([&] { return !statuses.empty(); }));
    peer->sendRaw("10:abc");
    // The worker reads the header one byte per pass, forwarding one text per
    // pass meanwhile; three passes later it is stuck, with texts left over.
    ASSERT_TRUE(WaitFor([&] {
        worker->SendToWorker("{\"func\":\"session_cmd\"}");
        return worker->QueuedRequests() >= 4;
    }));

    worker->Stop();
    EXPECT_FALSE(worker->connected);
    EXPECT_EQ(1, log.count("Thread did not shut down correctly"));
    EXPECT_EQ(1, log.count("Network communication terminated"));
}

// A server whose certificate is not trusted: every attempt makes two
// connections (the retry inside the service pass) and fails, and the whole
// run of failures gives one failure notice. Each connection logs one line
// with OpenSSL's reason.
TEST_F(WorkerThreadTest, RejectedServerIsReportedOnce)
{
    TrustAs({"cacert.pem"});
    StartPeer(testsupport::Certificates().untrusted);
    StartWorker(PeerServer());
    ASSERT_TRUE(WaitFor([&] { return log.count("Socket error") >= 2; }));
    worker->Stop();
    Drain();

    EXPECT_EQ(std::vector<std::string>{failed}, statuses);
    EXPECT_GE(peer->connections(), 4u);
    for (std::size_t i = 0; i < peer->connections(); ++i)
        EXPECT_FALSE(peer->handshaken(i));
    EXPECT_EQ(static_cast<int>(peer->connections()),
              log.count("Connection to " + PeerServer()
                        + " failed: TLS handshake: certificate verify failed: unable to get local issuer certificate"));
    EXPECT_EQ(static_cast<int>(peer->connections()), LoggedStartingWith("Connection to "));
}

// A refused port: the first attempt (its connect and the retry, each to the
// 10-second deadline) gives one notice. Stop during the next attempt waits
// for that attempt's deadline, logs nothing about the shutdown, since the
// worker is not connected, and adds no notice. Each of the three connections
// logs one line saying it was refused, and none blames the deadline.
TEST_F(WorkerThreadTest, RefusedPortAndStopDuringAnAttempt)
{
    TrustAs({"cacert.pem"});
    const testsupport::RefusedPort refused;
    const std::string server = "127.0.0.1:" + std::to_string(refused.port());
    StartWorker(server);
    ASSERT_TRUE(WaitFor([&] { return !statuses.empty(); }));
    ASSERT_TRUE(WaitFor([&] { return LoggedStartingWith("timer created at ") >= 3; }));

    worker->Stop();
    Drain();
    EXPECT_EQ(std::vector<std::string>{failed}, statuses);
    EXPECT_EQ(1, log.count("Socket error"));
    EXPECT_EQ(0, log.count("Thread did not shut down correctly"));
    EXPECT_EQ(1, log.count("Network communication terminated"));
    EXPECT_EQ(3, log.count("Connection to " + server + " failed: TCP connect: Connection refused"));
    EXPECT_EQ(3, LoggedStartingWith("Connection to "));
}

// An unresolvable host: attempts 1 to 9 post one failure notice each,
// attempt 10 and every later one two. Each notice wakes the window, which
// logs a marker here, so the log shows the notices of each attempt. A second
// Start on the running worker changes nothing: its notices keep arriving.
// Each attempt logs one line naming the host it could not resolve.
TEST_F(WorkerThreadTest, UnresolvableHostNoticesPerAttempt)
{
    TrustAs({"cacert.pem"});
    MakeWorker();
    worker->SetWindowWake([] { Log("test: window woken"); });
    worker->Start("unresolvable.invalid:4020", "cacert.pem");
    ASSERT_TRUE(WaitFor([&] { return !statuses.empty(); }));
    EXPECT_TRUE(worker->Start("127.0.0.1:4020", "newcert.pem"));
    ASSERT_TRUE(WaitFor([&] { return log.count("Connection error") >= 11; }, seconds(120)));
    worker->Stop();
    Drain();

    std::vector<std::string> sequence;
    for (const std::string& line : log.lines())
        if (line == "test: window woken" || line == "Connection error")
            sequence.push_back(line);
    const int attempts = log.count("Connection error");
    std::vector<std::string> expected;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        expected.push_back("test: window woken");
        expected.push_back("Connection error");
        if (attempt >= SocketThread::repeatedFailures)
            expected.push_back("test: window woken");
    }
    EXPECT_EQ(expected, sequence);
    EXPECT_EQ(attempts, LoggedStartingWith("Connection to unresolvable.invalid:4020 failed: cannot resolve "
                                           "\"unresolvable.invalid\" (port \"4020\"): "));
    EXPECT_EQ(attempts, LoggedStartingWith("Connection to "));
    EXPECT_EQ(static_cast<std::size_t>(attempts + attempts - 9), statuses.size());
    EXPECT_TRUE(std::all_of(statuses.begin(), statuses.end(), [](const std::string& s) { return s == failed; }));
}

// "LAN:<port>" with no announcement yet: the first attempt fails at resolving
// "LAN". After an announcement the worker switches to the announced address
// at the configured port with "LANcert.pem", the only certificate file here.
TEST_F(WorkerThreadTest, LanAnnouncementTakesOver)
{
    TrustAs({"LANcert.pem"});
    StartPeer(testsupport::Certificates().server);
    MakeWorker();
    if (!worker->lanListener.socket)
        GTEST_SKIP() << "the LAN listener could not join 239.255.0.1 on this machine";
    worker->Start("LAN:" + std::to_string(peer->port()), "cacert.pem");
    ASSERT_TRUE(WaitFor([&] { return !statuses.empty(); }));
    EXPECT_EQ(0u, peer->connections());
    EXPECT_FALSE(worker->IsOnLanServer());

    Announce("127.0.0.1");
    ASSERT_TRUE(WaitFor([&] { return !statuses.empty() && statuses.back() == connected; }));
    EXPECT_TRUE(worker->IsOnLanServer());
    EXPECT_EQ(1u, peer->connections());
    EXPECT_EQ(connectionStart, Payloads(0).at(0));
    EXPECT_TRUE(std::all_of(statuses.begin(), statuses.end() - 1,
                            [](const std::string& s) { return s == failed; }));
}

}  // namespace
}  // namespace workertest
