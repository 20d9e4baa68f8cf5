// A fixture for tests that create the real queues. Their names are
// registered for the whole process, so every test starts and ends without
// them. A worker object
// joins the LAN announcement group when it is made, so these tests run only
// inside scripts/in-netns.sh, where that stays on loopback.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "worker/socket_thread.hpp"

class QueuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("VELTROP_NETNS"))
            GTEST_SKIP() << "a worker object joins a multicast group: run inside "
                            "scripts/in-netns.sh (VELTROP_NETNS=1)";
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
