// The local session server: TLS on one address, NetString frames, the rules
// of SessionHub. Serves any number of connections and sessions at once.
//
// Principles of operation. One thread of its own runs an io_context; the
// acceptor, every connection and the hub live on it, so nothing is locked.
// The constructor listens before it returns; the destructor stops the thread
// and drops every connection.
//
// Limits. Besides each connection's own (ServerConnection), the server
// holds at most maxConnections connections, and at most maxPerAddress from
// one client address; a newcomer past either is closed at once after the
// accept, before any handshake, and nobody already connected notices.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "tools/arrival_log.hpp"
#include "tools/server_connection.hpp"
#include "tools/session_hub.hpp"
#include "tools/tls_acceptor.hpp"

namespace tools {

struct SessionServerConfig {
    std::string certFile;  // PEM server certificate (chain)
    std::string keyFile;   // PEM private key
    std::string address = "127.0.0.1";
    unsigned short port = 4020;  // 0: a free port, see SessionServer::port
    ConnectionLimits limits;
    std::size_t maxConnections = 256;
    std::size_t maxPerAddress = 32;
    std::string arrivalsFile;  // where to record each chunk's arrival (ArrivalLog); empty: nowhere
};

class SessionServer {
public:
    // Throws boost::system::system_error when the certificate, the key or
    // the address cannot be used.
    explicit SessionServer(const SessionServerConfig& config);
    ~SessionServer();
    SessionServer(const SessionServer&) = delete;
    SessionServer& operator=(const SessionServer&) = delete;

    unsigned short port() const { return acceptor_.port(); }

    struct Load {
        std::size_t connections = 0;
        std::size_t heldBytes = 0;  // partial frames and queued output, summed
    };
    // What the server holds for its connections now, counted on its thread.
    // Not to be called from that thread.
    Load load();

private:
    struct Client {
        std::shared_ptr<ServerConnection> connection;
        boost::asio::ip::address address;
    };

    void accepted(std::shared_ptr<TlsStream> stream);
    bool admits(const boost::asio::ip::address& address) const;
    template <class Send>
    void toConnection(ConnectionId to, Send&& send);
    void closed(ConnectionId id);

    const SessionServerConfig config_;
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    TlsAcceptor acceptor_;
    SessionHub hub_;
    std::unique_ptr<ArrivalLog> arrivals_;  // written on the server's thread only
    std::map<ConnectionId, Client> connections_;
    std::map<boost::asio::ip::address, std::size_t> perAddress_;  // connections from each address
    ConnectionId nextConnection_ = 1;
    std::thread thread_;  // runs io_; started last, joined first
};

}  // namespace tools
