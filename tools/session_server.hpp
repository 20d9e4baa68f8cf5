// The local session server: TLS on one address, NetString frames, the rules
// of SessionHub. Serves any number of connections and sessions at once.
//
// Principles of operation. One thread of its own runs an io_context; the
// acceptor, every connection and the hub live on it, so nothing is locked.
// The constructor listens before it returns; the destructor stops the thread
// and drops every connection.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "tools/server_connection.hpp"
#include "tools/session_hub.hpp"
#include "tools/tls_acceptor.hpp"

namespace tools {

struct SessionServerConfig {
    std::string certFile;  // PEM server certificate (chain)
    std::string keyFile;   // PEM private key
    std::string address = "127.0.0.1";
    unsigned short port = 4020;  // 0: a free port, see SessionServer::port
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

private:
    void accepted(std::shared_ptr<TlsStream> stream);
    void deliver(ConnectionId to, const std::string& text);
    void closed(ConnectionId id);

    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    TlsAcceptor acceptor_;
    SessionHub hub_;
    std::map<ConnectionId, std::shared_ptr<ServerConnection>> connections_;
    ConnectionId nextConnection_ = 1;
    std::thread thread_;  // runs io_; started last, joined first
};

}  // namespace tools
