// A fixture for tests that create the real queues. Their names are
// registered for the whole process, so every test starts and ends without
// them. A worker object
// joins the LAN announcement group when it is made, so these tests run only
// inside scripts/in-netns.sh, where that stays on loopback.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "tests/support/netns.hpp"
#include "worker/socket_thread.hpp"

class QueuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELTROP_NEEDS_NETNS("a worker object joins a multicast group");
        RemoveNames();
    }
    void TearDown() override { RemoveNames(); }

    static void RemoveNames()
    {
        TextQueue::Remove(SocketThread::main2backName);
        TextQueue::Remove(SocketThread::back2mainName);
    }

    // A worker object with its queues but no worker thread, that counts as
    // connected, with the worker side opened by this thread.
    static std::unique_ptr<SocketThread> Started()
    {
        auto worker = std::make_unique<SocketThread>();
        worker->Prepare("localhost:4020", "cacert.pem");
        worker->connected = true;
        worker->OpenWorkerQueues();
        return worker;
    }

    static std::size_t Waiting(const char* name) { return TextQueue::Open(name)->waiting(); }
};
