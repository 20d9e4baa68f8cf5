#include "app/pending_input.hpp"

#include <algorithm>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string Bytes(std::size_t count, unsigned& next)
{
    std::string bytes(count, '\0');
    for (char& b : bytes)
        b = static_cast<char>(next++ * 131 % 251);
    return bytes;
}

// Writes through space and commit, as the device does: as many calls as the
// ring asks for.
void Write(PendingInput& pending, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const PendingInput::Space space = pending.space(bytes.size() - done);
        ASSERT_GT(space.size, 0u);
        ASSERT_LE(space.size, bytes.size() - done);
        std::copy_n(bytes.data() + done, space.size, space.data);
        pending.commit(space.size);
        done += space.size;
    }
}

}  // namespace

// Random writes (both ways), fronts and drops against a plain string: the
// ring wraps, grows while wrapped, and empties many times over, and always
// hands out the bytes in the order written.
TEST(PendingInput, KeepsTheOrderThroughWrapsAndGrowth)
{
    PendingInput pending;
    std::string model;
    std::mt19937 random(7);
    unsigned next = 0;
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const std::string bytes = Bytes(random() % 40000, next);
        switch (random() % 4) {
        case 0:
            Write(pending, bytes);
            model += bytes;
            break;
        case 1:
            pending += bytes;
            model += bytes;
            break;
        default: {
            const std::size_t count = random() % 50000;
            const std::string_view front = pending.front(count);
            ASSERT_EQ(std::string(front), model.substr(0, count));
            const std::size_t dropped = random() % (front.size() + 1);
            pending.drop(dropped);
            model.erase(0, dropped);
        }
        }
        ASSERT_EQ(pending.size(), model.size());
        // Held near 100,000 bytes: the ring wraps often and seldom grows.
        if (model.size() > 100000) {
            pending.drop(model.size() - 20000);
            model.erase(0, model.size() - 20000);
        }
    }
    EXPECT_EQ(std::string(pending.front(pending.size())), model);
    pending.clear();
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(pending.front(10), "");
}

// The device reads in one piece into an empty ring, and a slow device never
// makes it grow: what is written is taken before more comes.
TEST(PendingInput, EmptyRingGivesOnePieceAtItsStart)
{
    PendingInput pending;
    unsigned next = 0;
    const char* start = nullptr;
    for (int round = 0; round < 100; ++round) {
        const PendingInput::Space space = pending.space(65536);
        EXPECT_EQ(space.size, 65536u);
        EXPECT_TRUE(!start || space.data == start);
        start = space.data;
        const std::string bytes = Bytes(1000, next);
        std::copy(bytes.begin(), bytes.end(), space.data);
        pending.commit(bytes.size());
        EXPECT_EQ(pending.front(2000), bytes);
        pending.drop(bytes.size());
    }
    EXPECT_EQ(pending.space(0).size, 0u);
}
