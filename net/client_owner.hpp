// What a TLS client needs from the object that owns it: where to connect and
// with which trusted certificates (read once, while the client connects), and
// where to hand each frame it receives. The worker object is the one owner in
// the program; tests may own a client directly.
#pragma once

#include <atomic>
#include <string>

#include "net/connection_breaker.hpp"

class ClientOwner {
public:
    std::string host;      // server host name or address
    std::string port;      // server port (service) text
    std::string certFile;  // bare name of the trusted-certificate file

    // Set when a connection failure has been reported to the window; the
    // client clears it whenever a frame arrives. Shared between threads.
    std::atomic<bool> failureReported{false};

    // The current client attaches its socket here, so that another thread can
    // cut a connection the worker is blocked on (for example while stopping).
    ConnectionBreaker breaker;

    // Hands one received frame payload on to the window (worker thread).
    virtual void PostToWindow(const std::string& text) = 0;

protected:
    ~ClientOwner() = default;
};
