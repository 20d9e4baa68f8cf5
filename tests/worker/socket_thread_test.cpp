#include "worker/socket_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/log_capture.hpp"
#include "tests/support/wait.hpp"
#include "tests/worker/queues_test.hpp"

namespace {

// Texts reach the worker as sent, up to the first NUL; the empty text travels
// too; the longest text that fits is taken whole.
TEST_F(QueuesTest, TextsReachTheWorkerUpToTheirFirstNul)
{
    struct Case {
        std::string sent;
        std::string received;
    };
    const std::vector<Case> cases = {
        {"{\"func\":\"session_check\"}", "{\"func\":\"session_check\"}"},
        {"", ""},
        {std::string("ab\0cd", 5), "ab"},
        {std::string("\0x", 2), ""},
        {std::string(TextQueue::maxText, 'z'), std::string(TextQueue::maxText, 'z')},
    };
    auto worker = Started();
    for (const Case& c : cases)
        ASSERT_TRUE(worker->SendToWorker(c.sent));
    for (const Case& c : cases) {
        std::string text = "unchanged";
        ASSERT_TRUE(worker->TakeRequest(text));
        EXPECT_EQ(c.received, text);
    }
    std::string text = "unchanged";
    EXPECT_FALSE(worker->TakeRequest(text));
    EXPECT_EQ("unchanged", text);
}

// Refusals send nothing: before Start, while not connected, a text that
// cannot fit in one message.
TEST_F(QueuesTest, RefusedTextsLeaveTheQueueEmpty)
{
    SocketThread unstarted;
    unstarted.connected = true;
    EXPECT_FALSE(unstarted.SendToWorker("x"));

    auto worker = Started();
    worker->connected = false;
    testsupport::LogCapture log;
    EXPECT_FALSE(worker->SendToWorker("x"));
    EXPECT_TRUE(log.lines().empty());

    worker->connected = true;
    EXPECT_FALSE(worker->SendToWorker(std::string(TextQueue::maxText + 1, 'z')));
    EXPECT_TRUE(log.contains("too large"));
    EXPECT_EQ(0u, Waiting(SocketThread::main2backName));
    EXPECT_FALSE(worker->RequestWaiting());
}

// 127 waiting: the next one fits. 128 waiting: the next is refused with a
// log line and the queue keeps exactly 128.
TEST_F(QueuesTest, FullQueueRefusesTheNextText)
{
    auto worker = Started();
    for (std::size_t i = 0; i < TextQueue::capacity - 1; ++i)
        ASSERT_TRUE(worker->SendToWorker("t" + std::to_string(i)));
    EXPECT_EQ(127u, worker->QueuedRequests());

    testsupport::LogCapture log;
    EXPECT_TRUE(worker->SendToWorker("last"));
    EXPECT_EQ(128u, worker->QueuedRequests());
    EXPECT_EQ(0, log.count("send buffer full"));

    EXPECT_FALSE(worker->SendToWorker("one too many"));
    EXPECT_EQ(1, log.count("send buffer full"));
    EXPECT_EQ(128u, Waiting(SocketThread::main2backName));

    std::string text;
    ASSERT_TRUE(worker->TakeRequest(text));
    EXPECT_EQ("t0", text);
}

// Queues an earlier worker object left behind (never removed, messages still
// in them) are replaced by fresh empty queues; a handle still open to an old
// queue no longer reaches the new one.
TEST_F(QueuesTest, StartReplacesStaleQueues)
{
    TextQueue::Create(SocketThread::main2backName)->send("old");
    const auto oldBack2main = TextQueue::Create(SocketThread::back2mainName);
    oldBack2main->send("old");

    auto worker = Started();
    EXPECT_EQ(0u, Waiting(SocketThread::main2backName));
    EXPECT_EQ(0u, Waiting(SocketThread::back2mainName));
    EXPECT_TRUE(worker->SendToWorker(std::string(TextQueue::maxText, 'a')));
    worker->PostToWindow("new");
    EXPECT_EQ(1u, oldBack2main->waiting());
    EXPECT_EQ("new", worker->ReceiveReply());
}

// Start (here its part without the thread) takes host and port from the first
// colon and keeps the certificate name; without a colon host and port keep
// their values.
TEST_F(QueuesTest, StartSplitsTheServerText)
{
    struct Case {
        std::string server, host, port;
    };
    const std::vector<Case> cases = {
        {"localhost:4020", "localhost", "4020"},
        {"LAN:4020", "LAN", "4020"},
        {"a:b:c", "a", "b:c"},
        {":", "", ""},
        {"nocolon", "", ""},
    };
    for (const Case& c : cases) {
        SocketThread worker;
        worker.Prepare(c.server, "newcert.pem");
        EXPECT_EQ(c.host, worker.host) << c.server;
        EXPECT_EQ(c.port, worker.port) << c.server;
        EXPECT_EQ("newcert.pem", worker.certFile);
    }
    SocketThread worker;
    worker.host = "kept";
    worker.port = "1";
    worker.Prepare("nocolon", "newcert.pem");
    EXPECT_EQ("kept", worker.host);
    EXPECT_EQ("1", worker.port);
}

// Stop drops the background lane and queues connection_stop behind the
// ordinary requests, so it is the last request the worker takes.
TEST_F(QueuesTest, StopLeavesConnectionStopLast)
{
    auto worker = Started();
    ASSERT_TRUE(worker->SendToWorker("replay", TextQueue::Lane::background));
    ASSERT_TRUE(worker->SendToWorker("live"));
    worker->Stop();
    std::vector<std::string> taken;
    std::string text;
    while (worker->TakeRequest(text))
        taken.push_back(text);
    EXPECT_EQ((std::vector<std::string>{"live", "{\"func\":\"connection_stop\"}"}), taken);
}

// A connected worker object ignores Start: the queues and the old server stay.
TEST_F(QueuesTest, StartWhileConnectedChangesNothing)
{
    auto worker = Started();
    ASSERT_TRUE(worker->SendToWorker("kept"));
    EXPECT_TRUE(worker->Start("other:1", "LANcert.pem"));
    EXPECT_EQ("localhost", worker->host);
    EXPECT_EQ("cacert.pem", worker->certFile);
    EXPECT_EQ(1u, worker->QueuedRequests());
}

// Replies posted by the worker thread are handled in order by one drain, one
// wake-up each; a drain for wake-ups already served returns at once.
TEST_F(QueuesTest, DrainHandlesEveryWaitingReplyInOrder)
{
    auto worker = Started();
    std::atomic<int> wakeups{0};
    worker->SetWindowWake([&] { ++wakeups; });
    std::vector<std::string> handled;
    worker->replyHandler = [&] { handled.push_back(worker->ReceiveReply()); };

    const std::vector<std::string> replies = {"r1", "", std::string("r3\0tail", 7)};
    std::thread poster([&] {
        for (const std::string& reply : replies)
            worker->PostToWindow(reply);
    });
    poster.join();
    EXPECT_EQ(3, wakeups.load());

    worker->DrainReplies();
    EXPECT_EQ((std::vector<std::string>{"r1", "", "r3"}), handled);
    worker->DrainReplies();
    EXPECT_EQ(3u, handled.size());
}

// Until the window installs its wake-up nothing is posted and the replies
// wait; after it removes it, none is called again.
TEST_F(QueuesTest, RepliesWaitWithoutAWindow)
{
    auto worker = Started();
    worker->PostToWindow("early");
    int wakeups = 0;
    worker->SetWindowWake([&] { ++wakeups; });
    worker->PostToWindow("late");
    worker->SetWindowWake(nullptr);
    worker->PostToWindow("after");
    EXPECT_EQ(1, wakeups);
    EXPECT_EQ(3u, Waiting(SocketThread::back2mainName));
    EXPECT_EQ("early", worker->ReceiveReply());
}

// A reply too large for one message is refused as the queue refuses it:
// nothing is queued and the window is not woken.
TEST_F(QueuesTest, OversizedReplyIsDropped)
{
    auto worker = Started();
    int wakeups = 0;
    worker->SetWindowWake([&] { ++wakeups; });
    EXPECT_THROW(worker->PostToWindow(std::string(TextQueue::maxText + 1, 'x')), std::length_error);
    EXPECT_EQ(0, wakeups);
    EXPECT_EQ(0u, Waiting(SocketThread::back2mainName));
}

// With "back2main" full the worker waits in PostToWindow until the window
// takes one reply; then its text goes in behind the others.
TEST_F(QueuesTest, PostToWindowWaitsForRoom)
{
    auto worker = Started();
    for (std::size_t i = 0; i < TextQueue::capacity; ++i)
        worker->PostToWindow("r" + std::to_string(i));

    std::atomic<bool> posted{false};
    std::thread poster([&] {
        worker->PostToWindow("blocked");
        posted = true;
    });
    // Given a while, it still does not get through: nobody took a reply.
    EXPECT_FALSE(testsupport::WaitUntil([&] { return posted.load(); }, std::chrono::milliseconds(300)));
    EXPECT_EQ("r0", worker->ReceiveReply());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return posted.load(); }));
    poster.join();
    EXPECT_EQ(128u, Waiting(SocketThread::back2mainName));

    std::vector<std::string> handled;
    worker->replyHandler = [&] { handled.push_back(worker->ReceiveReply()); };
    worker->DrainReplies();
    ASSERT_EQ(128u, handled.size());
    EXPECT_EQ("r1", handled.front());
    EXPECT_EQ("blocked", handled.back());
}

// The destructor removes both names, so nothing outlives the program.
TEST_F(QueuesTest, DestructorRemovesTheQueues)
{
    testsupport::LogCapture log;
    Started().reset();
    EXPECT_EQ(1, log.count("removing message queues"));
    EXPECT_THROW(TextQueue::Open(SocketThread::main2backName), std::runtime_error);
    EXPECT_THROW(TextQueue::Open(SocketThread::back2mainName), std::runtime_error);
}

}  // namespace
