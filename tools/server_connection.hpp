// One client of the session server: its TLS stream, the frames read from it
// and the frames queued for it.
//
// Principles of operation. Everything runs on the server's one thread. The
// handshake must finish within handshakeSeconds; then reads run until the
// stream ends. Each frame goes to onFrame; the first failure (end of stream,
// a read or write error, a malformed frame, or more than maxQueuedBytes
// waiting for a client that does not read) closes the connection and calls
// onClosed exactly once. A client that vanishes is thus noticed when its
// socket fails.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/steady_timer.hpp>

#include "tools/netstring.hpp"
#include "tools/session_hub.hpp"
#include "tools/tls_acceptor.hpp"

namespace tools {

class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
public:
    static constexpr int handshakeSeconds = 10;
    static constexpr std::size_t maxQueuedBytes = 64u * 1024 * 1024;

    struct Handlers {
        std::function<void(ConnectionId, const std::string&)> onFrame;
        std::function<void(ConnectionId)> onClosed;
    };

    ServerConnection(std::shared_ptr<TlsStream> stream, ConnectionId id, Handlers handlers);

    // Starts the handshake and, after it, the reads.
    void start();
    // Queues one frame; sent in order after the handshake.
    void send(const std::string& payload);
    // Sends what is queued, then ends TLS and closes.
    void closeAfterSending();
    // Closes at once; onClosed follows.
    void close();

private:
    void readMore();
    void writeNext();
    void finish();

    std::shared_ptr<TlsStream> stream_;
    ConnectionId id_;
    Handlers handlers_;
    boost::asio::steady_timer deadline_;
    FrameDecoder decoder_;
    std::array<char, 16384> buffer_{};
    std::deque<std::string> outgoing_;
    std::size_t queuedBytes_ = 0;  // bytes of the frames in outgoing_
    bool ready_ = false;     // handshake done
    bool writing_ = false;
    bool closing_ = false;   // close once the queue is empty
    bool closed_ = false;
};

}  // namespace tools
