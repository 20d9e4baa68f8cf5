// A TLS client of the tools (the viewer and the tests): connects, checks the
// server's chain against a CA file and its name against the host, then sends
// and receives NetString frames. Written apart from the program's SSLclient
// so that the two are checked against each other, not against themselves.
//
// Principles of operation. The client owns an io_context that runs only
// inside its calls, on the calling thread, each call bounded by the time it
// is given. A read stays outstanding between calls; frames are taken off the
// bytes as they arrive. Not thread-safe.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>

#include "tools/netstring.hpp"

namespace tools {

class TlsClient {
public:
    // Connects and handshakes within `limit`; throws std::runtime_error
    // saying which step failed (resolve, connect, handshake with the
    // certificate check, or the time limit).
    TlsClient(const std::string& host, const std::string& port, const std::string& caFile,
              std::chrono::milliseconds limit = std::chrono::seconds(10));
    ~TlsClient();
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    // Writes one frame; throws std::runtime_error when the write fails or
    // does not finish within `limit`.
    void send(const std::string& payload, std::chrono::milliseconds limit = std::chrono::seconds(30));

    // The next frame's payload, or nothing when none came within `wait`.
    // Throws std::runtime_error once the connection has ended or sent a
    // malformed frame.
    std::optional<std::string> receive(std::chrono::milliseconds wait);

    // Closes the socket at once, without a TLS close notification, as a
    // client that vanishes does.
    void drop();

private:
    void startRead();
    // Runs handlers until `done` or the time is up; returns `done`.
    bool runUntil(const bool& done, std::chrono::milliseconds limit);

    boost::asio::io_context io_;
    boost::asio::ssl::context context_;
    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream_;
    FrameDecoder decoder_;
    std::array<char, 16384> buffer_{};
    bool reading_ = false;
    std::string readError_;  // set when the stream has ended
};

}  // namespace tools
