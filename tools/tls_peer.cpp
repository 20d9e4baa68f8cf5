/*
 * A loopback TLS server for tests. TlsAcceptor hands each stream to accepted(), which records a
 * Connection under mutex_ and, unless handshakes are off, starts the handshake. Its completion
 * marks the connection ready, starts the read loop in readMore and flushes any queued sends. Each
 * read goes through handleBytes, which records bytes and frames under the lock and may queue a
 * connection_start answer, and writes run one at a time from the outgoing queue. Calls from other
 * threads either post work to io_ or read the records under mutex_.
 */
#include "tools/tls_peer.hpp"

#include <array>
#include <deque>
#include <stdexcept>

#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>

#include "tools/netstring.hpp"

namespace tools {

namespace asio = boost::asio;

struct TlsPeer::Connection {
    Connection(std::shared_ptr<TlsStream> tls, std::size_t number) : stream(std::move(tls)), index(number) {}

    std::shared_ptr<TlsStream> stream;
    const std::size_t index;  // its place in the order of arrival
    std::array<char, 4096> buffer{};
    std::deque<std::string> outgoing;  // peer thread only
    bool writing = false;              // peer thread only
    bool ready = false;                // handshake done; peer thread only

    // Records, under the peer's lock.
    bool handshaken = false;
    bool closed = false;
    std::string received;
    std::vector<std::string> frames;
    FrameDecoder decoder;
};

namespace {

// The "func" member of a message, found by its text: enough for a peer that
// only has to recognise the client's requests.
std::string FuncOf(const std::string& message)
{
    // Takes the text between the first "func":" and the next quote: in
    // {"func":"connection_start","x":1} that is connection_start. A missing key or a missing
    // closing quote gives an empty string.
    const std::string key = "\"func\":\"";
    const auto start = message.find(key);
    if (start == std::string::npos)
        return {};
    const auto from = start + key.size();
    const auto end = message.find('"', from);
    return end == std::string::npos ? std::string() : message.substr(from, end - from);
}

}  // namespace

TlsPeer::TlsPeer(TlsPeerConfig config)
    : config_(std::move(config)),
      work_(asio::make_work_guard(io_)),
      acceptor_(io_, config_.certFile, config_.keyFile, config_.address, config_.port)
{
    // start() runs before the thread exists, which TlsAcceptor allows; work_ keeps io_.run from
    // returning while nothing is pending.
    acceptor_.start([this](std::shared_ptr<TlsStream> stream) { accepted(std::move(stream)); });
    thread_ = std::thread([this]() { io_.run(); });
}

TlsPeer::~TlsPeer()
{
    // run returns without running the pending handlers, so the join completes even with
    // connections open.
    io_.stop();
    thread_.join();
}

void TlsPeer::accepted(std::shared_ptr<TlsStream> stream)
{
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The index is taken from connections_.size() under the lock just before the push, so it
        // equals the connection's place in that vector and at(index) finds it.
        connection = std::make_shared<Connection>(std::move(stream), connections_.size());
        connections_.push_back(connection);
    }
    // With handshakes off, nothing is started: the connection stays recorded, never handshaken,
    // and its bytes are never read.
    if (config_.handshake)
        startSession(connection);
}

void TlsPeer::startSession(std::shared_ptr<Connection> connection)
{
    connection->stream->async_handshake(
        asio::ssl::stream_base::server, [this, connection](const boost::system::error_code& error) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (error) {
                connection->closed = true;
                return;
            }
            connection->handshaken = true;
            connection->ready = true;
            readMore(connection);
            // Sends that sendRaw queued before the handshake ended wait here for ready.
            if (!connection->outgoing.empty() && !connection->writing)
                writeNext(connection);
        });
}

void TlsPeer::readMore(std::shared_ptr<Connection> connection)
{
    connection->stream->async_read_some(
        asio::buffer(connection->buffer),
        [this, connection](const boost::system::error_code& error, std::size_t count) {
            if (error) {
                std::lock_guard<std::mutex> lock(mutex_);
                connection->closed = true;
                return;
            }
            handleBytes(connection, count);
            // The handler's shared pointer keeps the Connection alive across reads. The loop ends
            // only on a read error, which marks the connection closed, for example after drop()
            // closes the socket.
            readMore(connection);
        });
}

void TlsPeer::handleBytes(const std::shared_ptr<Connection>& connection, std::size_t count)
{
    std::vector<std::string> arrived;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connection->received.append(connection->buffer.data(), count);
        connection->decoder.feed(connection->buffer.data(), count);
        std::string payload;
        while (connection->decoder.next(payload) == FrameDecoder::Result::frame) {
            connection->frames.push_back(payload);
            arrived.push_back(payload);
            if (answering_ && FuncOf(payload) == "connection_start")
                queueSend(connection, EncodeFrame("{\"func\":\"connection_start\",\"status\":" +
                                                  std::to_string(startStatus_) + "}"));
        }
    }
    // onFrame runs after the lock is released, so it may call the peer's query methods, which lock
    // the same mutex.
    if (config_.onFrame)
        for (const auto& payload : arrived)
            config_.onFrame(connection->index, payload);
}

// Peer thread only. Sends wait for the end of the handshake: with TLS 1.3
// the client may finish, and the test ask for a send, before the server has.
void TlsPeer::queueSend(const std::shared_ptr<Connection>& connection, std::string bytes)
{
    connection->outgoing.push_back(std::move(bytes));
    if (connection->ready && !connection->writing)
        writeNext(connection);
}

void TlsPeer::writeNext(std::shared_ptr<Connection> connection)
{
    // An empty queue ends the write chain, letting the next queueSend start a new one.
    if (connection->outgoing.empty()) {
        connection->writing = false;
        return;
    }
    connection->writing = true;
    // The buffer is the front string itself. It stays in the deque until this write's handler pops
    // it, and deque appends do not move existing elements.
    asio::async_write(*connection->stream, asio::buffer(connection->outgoing.front()),
                      [this, connection](const boost::system::error_code& error, std::size_t) {
                          connection->outgoing.pop_front();
                          if (error) {
                              // After a failed write the rest of the queue is dropped; a later
                              // send starts writing again.
                              connection->outgoing.clear();
                              connection->writing = false;
                              return;
                          }
                          writeNext(connection);
                      });
}

void TlsPeer::answerStart(int status)
{
    std::lock_guard<std::mutex> lock(mutex_);
    startStatus_ = status;
    answering_ = true;
}

void TlsPeer::stopAnswering()
{
    std::lock_guard<std::mutex> lock(mutex_);
    answering_ = false;
}

std::size_t TlsPeer::connections() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_.size();
}

// Takes no lock: every caller already holds mutex_.
std::shared_ptr<TlsPeer::Connection> TlsPeer::at(std::size_t index) const
{
    if (index >= connections_.size())
        throw std::out_of_range("no connection " + std::to_string(index));
    return connections_[index];
}

std::shared_ptr<TlsPeer::Connection> TlsPeer::latest() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (connections_.empty())
        throw std::logic_error("no connection to send on");
    return connections_.back();
}

bool TlsPeer::handshaken(std::size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return at(index)->handshaken;
}

std::string TlsPeer::received(std::size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return at(index)->received;
}

std::vector<std::string> TlsPeer::frames(std::size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return at(index)->frames;
}

std::string TlsPeer::frameError(std::size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return at(index)->decoder.error();
}

bool TlsPeer::closed(std::size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return at(index)->closed;
}

void TlsPeer::sendFrame(const std::string& payload)
{
    sendRaw(EncodeFrame(payload));
}

void TlsPeer::sendRaw(const std::string& bytes)
{
    auto connection = latest();
    // bytes is copied into the handler. The connection is the latest one at call time, even if
    // another arrives before the handler runs.
    asio::post(io_, [this, connection, bytes]() { queueSend(connection, bytes); });
}

void TlsPeer::drop()
{
    auto connection = latest();
    asio::post(io_, [connection]() {
        boost::system::error_code ignored;
        connection->stream->lowest_layer().close(ignored);
    });
}

}  // namespace tools
