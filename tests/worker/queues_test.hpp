// A fixture for tests that create the real queues. Their names are
// system-wide, so every test starts and ends without them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "worker/socket_thread.hpp"

class QueuesTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveNames(); }
    void TearDown() override { RemoveNames(); }

    static void RemoveNames()
    {
        TextQueue::Remove(SocketThread::main2backName);
        TextQueue::Remove(SocketThread::back2mainName);
    }

    // A started worker object that counts as connected, with the worker side
    // opened by this thread.
    static std::unique_ptr<SocketThread> Started()
    {
        auto worker = std::make_unique<SocketThread>();
        worker->Start("localhost:4020", "cacert.pem");
        worker->connected = true;
        worker->OpenWorkerQueues();
        return worker;
    }

    static std::size_t Waiting(const char* name) { return TextQueue::Open(name)->waiting(); }
};
