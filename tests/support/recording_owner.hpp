// A test's owner of a TLS client: it keeps every text the client hands on.
// Like the worker's "back2main" queue, it refuses a text that leaves no room
// for the queue's NUL terminator. Header only: the tests that use it link the
// client already.
#pragma once

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/client_owner.hpp"

namespace testsupport {

class RecordingOwner : public ClientOwner {
public:
    RecordingOwner() = default;
    explicit RecordingOwner(unsigned short port, std::string cert = "cacert.pem",
                            std::string hostName = "127.0.0.1")
    {
        host = std::move(hostName);
        this->port = std::to_string(port);
        certFile = std::move(cert);
    }
    virtual ~RecordingOwner() = default;

    void PostToWindow(const std::string& text) override
    {
        if (text.size() > 65535)
            throw std::length_error("message too long for the queue");
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.push_back(text);
    }

    // A copy: a test may poll on a second thread.
    std::vector<std::string> texts() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

}  // namespace testsupport
