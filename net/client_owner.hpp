// What a TLS client needs from the object that owns it: where to connect and
// with which trusted certificates (read once, while the client connects), and
// where to hand each frame it receives. The worker object is the one owner in
// the program; tests may own a client directly.
#pragma once

#include <atomic>
#include <string>

#include "net/connection_breaker.hpp"
#include "net/wake_signal.hpp"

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

    // Raised when there is work for the thread that runs the client: a
    // request to forward, a stop. The client's idle wait ends on it.
    WakeSignal workSignal;

    // Hands one received frame payload on to the window (worker thread).
    virtual void PostToWindow(const std::string& text) = 0;

protected:
    ~ClientOwner() = default;
};
