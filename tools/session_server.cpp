#include "tools/session_server.hpp"

#include <boost/asio/post.hpp>

namespace tools {

namespace asio = boost::asio;

SessionServer::SessionServer(const SessionServerConfig& config)
    : work_(asio::make_work_guard(io_)),
      acceptor_(io_, config.certFile, config.keyFile, config.address, config.port),
      hub_([this](ConnectionId to, const std::string& text) { deliver(to, text); })
{
    acceptor_.start([this](std::shared_ptr<TlsStream> stream) { accepted(std::move(stream)); });
    thread_ = std::thread([this]() { io_.run(); });
}

SessionServer::~SessionServer()
{
    io_.stop();
    thread_.join();
}

void SessionServer::accepted(std::shared_ptr<TlsStream> stream)
{
    const ConnectionId id = nextConnection_++;
    ServerConnection::Handlers handlers;
    handlers.onFrame = [this](ConnectionId from, const std::string& payload) {
        if (!hub_.handle(from, payload)) {
            const auto found = connections_.find(from);
            if (found != connections_.end())
                found->second->closeAfterSending();
        }
    };
    // A connection may close in the middle of a hub call (a send to a client
    // that stopped reading); the hub hears of it afterwards.
    handlers.onClosed = [this](ConnectionId gone) { asio::post(io_, [this, gone]() { closed(gone); }); };
    auto connection = std::make_shared<ServerConnection>(std::move(stream), id, std::move(handlers));
    connections_[id] = connection;
    connection->start();
}

void SessionServer::deliver(ConnectionId to, const std::string& text)
{
    const auto found = connections_.find(to);
    if (found != connections_.end())
        found->second->send(text);
}

void SessionServer::closed(ConnectionId id)
{
    connections_.erase(id);
    hub_.leaveAll(id);
}

}  // namespace tools
