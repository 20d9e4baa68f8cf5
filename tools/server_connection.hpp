// One client of the session server: its TLS stream, the frames read from it
// and the frames queued for it.
//
// Principles of operation. Everything runs on the server's one thread. The
// handshake must finish within limits.handshake; after it, a connection that
// delivers no complete frame for limits.idle is closed (clients send a
// keepalive every 10 seconds, so only a silent or stuck one is cut). Each
// frame goes to onFrame; the first failure (end of stream, a read or write
// error, a malformed frame or one announced longer than the protocol's
// 65,536 bytes, the idle limit, or more than limits.maxQueued bytes waiting
// for a client that does not read) closes the connection and calls onClosed
// exactly once. A client that vanishes is thus noticed when its socket fails
// or its time is up.
//
// Memory held for one connection: its partial frame (at most the protocol's
// payload and its header) plus one read buffer, and its queued output, which
// never passes limits.maxQueued: a long reply is queued as a producer that
// makes its frames only as the ones before it have been written.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/steady_timer.hpp>

#include "tools/netstring.hpp"
#include "tools/session_hub.hpp"
#include "tools/tls_acceptor.hpp"

namespace tools {

struct ConnectionLimits {
    std::chrono::seconds handshake{10};  // also bounds the closing TLS shutdown
    std::chrono::seconds idle{60};
    std::size_t maxQueued = 4u * 1024 * 1024;  // bytes of frames waiting to be written
};

class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
public:
    struct Handlers {
        std::function<void(ConnectionId, const std::string&)> onFrame;
        std::function<void(ConnectionId)> onClosed;
    };

    ServerConnection(std::shared_ptr<TlsStream> stream, ConnectionId id, const ConnectionLimits& limits,
                     Handlers handlers);

    // Starts the handshake and, after it, the reads.
    void start();
    // Queues one frame; sent in order after the handshake.
    void send(const std::string& payload);
    // Queues a producer of frames, in order with the others: it is called
    // when everything before it has been written, and again after each batch
    // it made has been written, until it returns none.
    void sendLater(Producer producer);
    // Sends what is queued, then ends TLS and closes.
    void closeAfterSending();
    // Closes at once; onClosed follows.
    void close();

    // Bytes held for this connection: the partial frame read and the queued
    // frames.
    std::size_t held() const { return decoder_.held() + queuedBytes_; }

private:
    struct Outgoing {
        std::string frame;
        Producer more;  // set for a producer's place in the queue
    };

    void watch(std::chrono::seconds limit);
    void awaitDeadline();
    void readMore();
    void queue(std::string frame, bool atFront);
    void writeNext();
    void finish();

    std::shared_ptr<TlsStream> stream_;
    ConnectionId id_;
    ConnectionLimits limits_;
    Handlers handlers_;
    boost::asio::steady_timer deadline_;
    std::chrono::steady_clock::time_point due_;  // closed when this passes; moved on by each frame
    FrameDecoder decoder_{FrameDecoder::protocolPayload};
    std::array<char, 16384> buffer_{};
    std::deque<Outgoing> outgoing_;
    std::size_t queuedBytes_ = 0;  // bytes of the frames in outgoing_
    bool ready_ = false;     // handshake done
    bool writing_ = false;
    bool closing_ = false;   // close once the queue is empty
    bool closed_ = false;
};

}  // namespace tools
