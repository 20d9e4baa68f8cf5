/*
 * Serves sessions over TLS with one io_context run on a single thread that the constructor starts
 * and the destructor stops. The acceptor hands each new stream to accepted(), which checks the
 * connection limits, registers a ServerConnection under a fresh id and starts it. Frames go to the
 * SessionHub, and the hub's send callbacks find connections by id through toConnection(), so a
 * message for a connection that is gone is dropped. A closing connection posts closed(), which
 * updates the counts and tells the hub. load() is the one entry meant for other threads: it runs
 * its count on the io thread and waits for the result.
 */
#include "tools/session_server.hpp"

#include <future>

#include <boost/asio/post.hpp>

namespace tools {

namespace asio = boost::asio;

SessionServer::SessionServer(const SessionServerConfig& config)
    : config_(config),
      work_(asio::make_work_guard(io_)),
      acceptor_(io_, config.certFile, config.keyFile, config.address, config.port),
      hub_([this](ConnectionId to, const std::string& text) {
               toConnection(to, [&](ServerConnection& connection) { connection.send(text); });
           },
           [this](ConnectionId to, Producer producer) {
               toConnection(to, [&](ServerConnection& connection) { connection.sendLater(std::move(producer)); });
           })
{
    if (!config.arrivalsFile.empty()) {
        // Arrivals are recorded only when a file is given; otherwise the hub has no observer.
        arrivals_ = std::make_unique<ArrivalLog>(config.arrivalsFile);
        hub_.observeArrivals([this](const Arrival& arrival) { arrivals_->record(arrival); });
    }
    acceptor_.start([this](std::shared_ptr<TlsStream> stream) { accepted(std::move(stream)); });
    // The io thread starts last, after the acceptor has been started.
    thread_ = std::thread([this]() { io_.run(); });
}

SessionServer::~SessionServer()
{
    // stop() makes run() return, so join() does not wait for open connections to end.
    io_.stop();
    thread_.join();
}

SessionServer::Load SessionServer::load()
{
    std::promise<Load> counted;
    // The count runs on the io thread, which owns connections_. Calling load() from that thread
    // would block forever, because get() waits for this handler and that thread would have to run
    // it.
    asio::post(io_, [this, &counted]() {
        Load load;
        load.connections = connections_.size();
        for (const auto& entry : connections_)
            load.heldBytes += entry.second.connection->held();
        counted.set_value(load);
    });
    return counted.get_future().get();
}

void SessionServer::accepted(std::shared_ptr<TlsStream> stream)
{
    boost::system::error_code error;
    const auto peer = stream->lowest_layer().remote_endpoint(error);
    // A refused or unresolvable client is closed before any TLS handshake.
    if (error || !admits(peer.address())) {
        stream->lowest_layer().close(error);
        return;
    }
    // Ids only grow, so a late message for a closed connection never reaches a new one.
    const ConnectionId id = nextConnection_++;
    ServerConnection::Handlers handlers;
    handlers.onFrame = [this](ConnectionId from, const std::string& payload) {
        if (!hub_.handle(from, payload))
            toConnection(from, [](ServerConnection& connection) { connection.closeAfterSending(); });
    };
    // A connection may close in the middle of a hub call (a send to a client
    // that stopped reading); the hub hears of it afterwards.
    handlers.onClosed = [this](ConnectionId gone) { asio::post(io_, [this, gone]() { closed(gone); }); };
    auto connection = std::make_shared<ServerConnection>(std::move(stream), id, config_.limits, std::move(handlers));
    connections_[id] = Client{connection, peer.address()};
    ++perAddress_[peer.address()];
    // The connection is registered before start(), so its handlers can find it.
    connection->start();
}

bool SessionServer::admits(const asio::ip::address& address) const
{
    // For example, with maxPerAddress 32, the 33rd connection held at once from one address is
    // refused.
    if (connections_.size() >= config_.maxConnections)
        return false;
    const auto found = perAddress_.find(address);
    return found == perAddress_.end() || found->second < config_.maxPerAddress;
}

template <class Send>
void SessionServer::toConnection(ConnectionId to, Send&& send)
{
    const auto found = connections_.find(to);
    if (found != connections_.end())
        send(*found->second.connection);
}

void SessionServer::closed(ConnectionId id)
{
    const auto found = connections_.find(id);
    // The lookup returns early when the id is no longer registered.
    if (found == connections_.end())
        return;
    const auto count = perAddress_.find(found->second.address);
    if (count != perAddress_.end() && --count->second == 0)
        perAddress_.erase(count);
    connections_.erase(found);
    // The hub is told after the erase, so any messages it sends to the closed connection are
    // dropped by toConnection.
    hub_.leaveAll(id);
}

}  // namespace tools
