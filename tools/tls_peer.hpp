// A TLS server on loopback for exercising the relay's client: it accepts any
// number of connections, records every byte each client sends and the frames
// in them, answers "connection_start" with a chosen status, and, on request,
// pushes frames or raw bytes (malformed frames included), stops answering or
// drops a connection. It can also accept TCP and never answer the handshake.
//
// Principles of operation. One thread of its own runs an io_context; every
// action is posted to it, and every record is read under one lock, so all
// operations are safe from any thread. Sends are queued in order and return
// at once: a client that reads only while it is polled must not hold up the
// thread that polls it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "tools/tls_acceptor.hpp"

namespace tools {

struct TlsPeerConfig {
    std::string certFile;             // PEM server certificate (chain)
    std::string keyFile;              // PEM private key
    std::string address = "127.0.0.1";
    unsigned short port = 0;          // 0: a free port, see TlsPeer::port
    bool handshake = true;            // false: accept TCP, never answer TLS
    // Called on the peer's thread for each frame received (connection index,
    // payload); may be empty.
    std::function<void(std::size_t, const std::string&)> onFrame;
};

class TlsPeer {
public:
    // Listens at once; throws boost::system::system_error when the
    // certificate, the key or the address cannot be used.
    explicit TlsPeer(TlsPeerConfig config);
    ~TlsPeer();
    TlsPeer(const TlsPeer&) = delete;
    TlsPeer& operator=(const TlsPeer&) = delete;

    unsigned short port() const { return acceptor_.port(); }

    // Answer each connection_start with this status (0 at first).
    void answerStart(int status);
    // Answer nothing from now on; frames are still read and recorded.
    void stopAnswering();

    // Connections accepted so far; they are numbered from 0 in that order.
    std::size_t connections() const;
    // Whether connection `index` has finished its TLS handshake.
    bool handshaken(std::size_t index) const;
    // Every byte connection `index` has sent after the handshake.
    std::string received(std::size_t index) const;
    // The payloads of the well-formed frames among them, in order.
    std::vector<std::string> frames(std::size_t index) const;
    // Why the bytes stopped forming frames; empty while they do.
    std::string frameError(std::size_t index) const;
    // Whether the client has closed connection `index` (or it failed).
    bool closed(std::size_t index) const;

    // Send on the latest connection: one frame, or any bytes at all.
    void sendFrame(const std::string& payload);
    void sendRaw(const std::string& bytes);
    // Closes the latest connection's socket without a TLS close notification.
    void drop();

private:
    struct Connection;

    void accepted(std::shared_ptr<TlsStream> stream);
    void startSession(std::shared_ptr<Connection> connection);
    void readMore(std::shared_ptr<Connection> connection);
    void handleBytes(const std::shared_ptr<Connection>& connection, std::size_t count);
    void queueSend(const std::shared_ptr<Connection>& connection, std::string bytes);
    void writeNext(std::shared_ptr<Connection> connection);
    std::shared_ptr<Connection> latest() const;
    std::shared_ptr<Connection> at(std::size_t index) const;

    TlsPeerConfig config_;
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    TlsAcceptor acceptor_;

    mutable std::mutex mutex_;  // guards connections_, startStatus_, answering_ and each record
    std::vector<std::shared_ptr<Connection>> connections_;
    int startStatus_ = 0;
    bool answering_ = true;

    std::thread thread_;  // runs io_; started last, joined first
};

}  // namespace tools
