#include "worker/text_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/wait.hpp"

namespace {

// Names private to these tests, so they never meet the worker's queues.
constexpr const char* kName = "text_queue_test";

class TextQueueTest : public ::testing::Test {
protected:
    void SetUp() override { TextQueue::Remove(kName); }
    void TearDown() override { TextQueue::Remove(kName); }
};

// A name is created once, opened while it exists, and gone after Remove; a
// handle opened before the removal still reaches the same queue.
TEST_F(TextQueueTest, NamesLiveFromCreateToRemove)
{
    EXPECT_THROW(TextQueue::Open(kName), std::runtime_error);
    auto created = TextQueue::Create(kName);
    EXPECT_THROW(TextQueue::Create(kName), std::runtime_error);
    auto opened = TextQueue::Open(kName);

    EXPECT_TRUE(TextQueue::Remove(kName));
    EXPECT_FALSE(TextQueue::Remove(kName));
    EXPECT_THROW(TextQueue::Open(kName), std::runtime_error);
    ASSERT_TRUE(created->send("through"));
    EXPECT_EQ(1u, opened->waiting());
    EXPECT_EQ("through", opened->receive());
    EXPECT_NO_THROW(TextQueue::Create(kName));
}

// receive waits for a text sent later from another thread.
TEST_F(TextQueueTest, ReceiveWaitsForASend)
{
    auto queue = TextQueue::Create(kName);
    std::atomic<bool> received{false};
    std::string text;
    std::thread receiver([&] {
        text = queue->receive();
        received = true;
    });
    EXPECT_FALSE(testsupport::WaitUntil([&] { return received.load(); }, std::chrono::milliseconds(200)));
    ASSERT_TRUE(TextQueue::Open(kName)->send("late"));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return received.load(); }));
    receiver.join();
    EXPECT_EQ("late", text);
}

// A full queue: a timed send gives up with nothing queued, a blocking send
// waits until a text is taken, and order is kept throughout.
TEST_F(TextQueueTest, FullQueueHoldsSendersBack)
{
    auto queue = TextQueue::Create(kName);
    for (std::size_t i = 0; i < TextQueue::capacity; ++i)
        ASSERT_TRUE(queue->sendWithin(std::to_string(i), std::chrono::milliseconds(0)));
    EXPECT_FALSE(queue->sendWithin("timed", std::chrono::milliseconds(50)));
    EXPECT_EQ(TextQueue::capacity, queue->waiting());

    std::atomic<bool> sent{false};
    std::thread sender([&] {
        queue->send("blocked");
        sent = true;
    });
    EXPECT_FALSE(testsupport::WaitUntil([&] { return sent.load(); }, std::chrono::milliseconds(200)));
    EXPECT_EQ("0", queue->receive());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return sent.load(); }));
    sender.join();
    for (std::size_t i = 1; i < TextQueue::capacity; ++i)
        ASSERT_EQ(std::to_string(i), queue->receive());
    EXPECT_EQ("blocked", queue->receive());
    EXPECT_EQ(0u, queue->waiting());
}

// The background lane is served only while the ordinary lane is empty, each
// lane in its own order, whenever its texts came; both lanes share the
// capacity, and discarding one lane frees its places and leaves the other.
TEST_F(TextQueueTest, BackgroundLaneWaitsForTheOrdinaryOne)
{
    using Lane = TextQueue::Lane;
    auto queue = TextQueue::Create(kName);
    auto worker = TextQueue::Open(kName);
    ASSERT_TRUE(queue->send("b1", Lane::background));
    ASSERT_TRUE(queue->send("o1"));
    ASSERT_TRUE(queue->send("b2", Lane::background));
    ASSERT_TRUE(queue->send("o2", Lane::ordinary));
    EXPECT_EQ(4u, worker->waiting());
    EXPECT_EQ(2u, worker->waiting(Lane::background));
    EXPECT_EQ("o1", worker->receive());
    EXPECT_EQ("o2", worker->receive());
    EXPECT_EQ("b1", worker->receive());
    // An ordinary text that comes now still goes ahead of the waiting one.
    ASSERT_TRUE(queue->send("o3"));
    EXPECT_EQ("o3", worker->receive());
    EXPECT_EQ("b2", worker->receive());

    for (std::size_t i = 0; i + 1 < TextQueue::capacity; ++i)
        ASSERT_TRUE(queue->send("r" + std::to_string(i), Lane::background));
    ASSERT_TRUE(queue->sendWithin("live", std::chrono::milliseconds(0)));
    EXPECT_FALSE(queue->sendWithin("no room", std::chrono::milliseconds(0)));
    EXPECT_EQ(TextQueue::capacity - 1, queue->discard(Lane::background));
    EXPECT_EQ(0u, queue->discard(Lane::background));
    EXPECT_EQ(1u, queue->waiting());
    ASSERT_TRUE(queue->sendWithin("after", std::chrono::milliseconds(0)));
    EXPECT_EQ("live", worker->receive());
    EXPECT_EQ("after", worker->receive());
    EXPECT_EQ(0u, worker->waiting());
}

// Too long for one message: refused by both sends, even with room.
TEST_F(TextQueueTest, OversizedTextIsRefused)
{
    auto queue = TextQueue::Create(kName);
    const std::string tooLong(TextQueue::maxText + 1, 'x');
    EXPECT_FALSE(queue->send(tooLong));
    EXPECT_FALSE(queue->sendWithin(tooLong, std::chrono::milliseconds(0)));
    EXPECT_EQ(0u, queue->waiting());
}

}  // namespace
