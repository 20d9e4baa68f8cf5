/*
 * Runs one client's TLS connection on the server's thread: start() does the handshake, then a
 * chain of async_read_some calls feeds the FrameDecoder and hands each complete frame to onFrame,
 * while writeNext() writes the outgoing_ queue one frame at a time. One steady_timer, driven by
 * watch() and awaitDeadline(), enforces the handshake and idle limits through due_. Producers sit
 * in the queue and make their frames only when they reach its head. Every failure goes through
 * close(), whose closed_ flag makes onClosed run once, and each async handler holds a shared_ptr
 * to the connection so it outlives pending operations.
 */
#include "tools/server_connection.hpp"

#include <boost/asio/write.hpp>

namespace tools {

namespace asio = boost::asio;

ServerConnection::ServerConnection(std::shared_ptr<TlsStream> stream, ConnectionId id,
                                   const ConnectionLimits& limits, Handlers handlers)
    : stream_(std::move(stream)), id_(id), limits_(limits), handlers_(std::move(handlers)),
      deadline_(stream_->get_executor())
{
}

void ServerConnection::start()
{
    watch(limits_.handshake);
    auto self = shared_from_this();
    // The handshake also runs under the handshake limit; on success the idle limit takes over, and
    // anything queued by send() before this point is written now.
    stream_->async_handshake(asio::ssl::stream_base::server, [self](const boost::system::error_code& error) {
        if (self->closed_)
            return;
        if (error) {
            self->close();
            return;
        }
        self->ready_ = true;
        self->watch(self->limits_.idle);
        self->readMore();
        self->writeNext();
    });
}

void ServerConnection::send(const std::string& payload)
{
    // Once closeAfterSending() has been called, later output is dropped so the queue can drain and
    // the connection can end.
    if (closed_ || closing_)
        return;
    queue(EncodeFrame(payload), false);
    writeNext();
}

void ServerConnection::sendLater(Producer producer)
{
    if (closed_ || closing_)
        return;
    // A producer's entry has an empty frame and counts nothing toward queuedBytes_ until it makes
    // frames.
    outgoing_.push_back(Outgoing{{}, std::move(producer)});
    writeNext();
}

void ServerConnection::closeAfterSending()
{
    closing_ = true;
    writeNext();
}

void ServerConnection::close()
{
    // Every failure path ends here, so this guard lets onClosed run once even when several
    // handlers fail.
    if (closed_)
        return;
    closed_ = true;
    boost::system::error_code ignored;
    deadline_.cancel();
    stream_->lowest_layer().close(ignored);
    handlers_.onClosed(id_);
}

// One timer serves every limit: `due_` moves on with each frame, and the
// timer is set again only when the new limit ends sooner than it waits.
void ServerConnection::watch(std::chrono::seconds limit)
{
    const auto now = std::chrono::steady_clock::now();
    due_ = now + limit;
    // A pending wait that ends before due_ is kept. For example, with a 60 s idle limit the timer
    // waits until 60 s; a frame at 10 s moves due_ to 70 s, and at 60 s the handler sees it is
    // early and waits again until 70 s. A new wait starts only when the expiry has passed or the
    // new deadline is sooner.
    if (deadline_.expiry() <= now || due_ < deadline_.expiry())
        awaitDeadline();
}

void ServerConnection::awaitDeadline()
{
    auto self = shared_from_this();
    deadline_.expires_at(due_);
    deadline_.async_wait([self](const boost::system::error_code& error) {
        // expires_at on a pending timer cancels its wait, and that cancelled handler arrives here
        // with an error and does nothing.
        if (error || self->closed_)
            return;
        if (std::chrono::steady_clock::now() >= self->due_)
            self->close();
        else
            self->awaitDeadline();
    });
}

void ServerConnection::readMore()
{
    auto self = shared_from_this();
    stream_->async_read_some(asio::buffer(buffer_), [self](const boost::system::error_code& error,
                                                           std::size_t count) {
        if (self->closed_)
            return;
        if (error) {
            self->close();
            return;
        }
        self->decoder_.feed(self->buffer_.data(), count);
        std::string payload;
        FrameDecoder::Result result;
        // The loop stops as soon as a handler closes the connection. result is read only when the
        // connection is still open, and that means the loop ran at least once.
        while (!self->closed_ && (result = self->decoder_.next(payload)) == FrameDecoder::Result::frame) {
            // Only complete frames count as activity; partial bytes do not reset the idle limit.
            self->watch(self->limits_.idle);
            self->handlers_.onFrame(self->id_, payload);
        }
        if (self->closed_)
            return;
        if (result == FrameDecoder::Result::bad) {
            self->close();
            return;
        }
        self->readMore();
    });
}

// Past the bound the client is not reading fast enough to be served: it is
// closed rather than held in memory.
void ServerConnection::queue(std::string frame, bool atFront)
{
    queuedBytes_ += frame.size();
    // For example, with the 4 MiB default, a client holding 4 MiB of unwritten frames is closed by
    // the next frame of any size.
    if (queuedBytes_ > limits_.maxQueued) {
        close();
        return;
    }
    if (atFront)
        outgoing_.push_front(Outgoing{std::move(frame), {}});
    else
        outgoing_.push_back(Outgoing{std::move(frame), {}});
}

void ServerConnection::writeNext()
{
    if (!ready_ || writing_ || closed_)
        return;
    // A producer at the head makes its next batch in front of itself.
    while (!outgoing_.empty() && outgoing_.front().more) {
        // A producer that returns nothing is finished and removed, and the next entry is tried.
        // Texts [a, b, c] are pushed to the front as c, b, a, so the queue reads a, b, c and then
        // the producer, which is called again once they have been written.
        const std::vector<std::string> texts = outgoing_.front().more();
        if (texts.empty()) {
            outgoing_.pop_front();
            continue;
        }
        for (auto text = texts.rbegin(); text != texts.rend() && !closed_; ++text)
            queue(EncodeFrame(*text), true);
        if (closed_)
            return;
        break;
    }
    if (outgoing_.empty()) {
        if (closing_)
            finish();
        return;
    }
    writing_ = true;
    auto self = shared_from_this();
    // Only one write runs at a time, and nothing is pushed to the front while it runs. The written
    // head frame stays in place, because push_back on a deque keeps references to existing
    // elements.
    asio::async_write(*stream_, asio::buffer(outgoing_.front().frame),
                      [self](const boost::system::error_code& error, std::size_t) {
                          self->writing_ = false;
                          if (self->closed_)
                              return;
                          if (error) {
                              self->close();
                              return;
                          }
                          // The frame is popped only after it has been written, so queuedBytes_
                          // covers data in flight.
                          self->queuedBytes_ -= self->outgoing_.front().frame.size();
                          self->outgoing_.pop_front();
                          self->writeNext();
                      });
}

// The client said connection_stop: end TLS politely, then close; the
// shutdown's outcome does not matter.
void ServerConnection::finish()
{
    // The handshake limit now bounds the TLS shutdown, so a peer that never answers it is still
    // closed.
    watch(limits_.handshake);
    auto self = shared_from_this();
    stream_->async_shutdown([self](const boost::system::error_code&) { self->close(); });
}

}  // namespace tools
