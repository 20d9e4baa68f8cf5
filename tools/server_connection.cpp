#include "tools/server_connection.hpp"

#include <chrono>

#include <boost/asio/write.hpp>

namespace tools {

namespace asio = boost::asio;

ServerConnection::ServerConnection(std::shared_ptr<TlsStream> stream, ConnectionId id, Handlers handlers)
    : stream_(std::move(stream)), id_(id), handlers_(std::move(handlers)), deadline_(stream_->get_executor())
{
}

void ServerConnection::start()
{
    auto self = shared_from_this();
    deadline_.expires_after(std::chrono::seconds(handshakeSeconds));
    deadline_.async_wait([self](const boost::system::error_code& error) {
        if (!error && !self->ready_)
            self->close();
    });
    stream_->async_handshake(asio::ssl::stream_base::server, [self](const boost::system::error_code& error) {
        self->deadline_.cancel();
        if (self->closed_)
            return;
        if (error) {
            self->close();
            return;
        }
        self->ready_ = true;
        self->readMore();
        self->writeNext();
    });
}

void ServerConnection::send(const std::string& payload)
{
    if (closed_ || closing_)
        return;
    std::string frame = EncodeFrame(payload);
    queuedBytes_ += frame.size();
    if (queuedBytes_ > maxQueuedBytes) {
        close();
        return;
    }
    outgoing_.push_back(std::move(frame));
    writeNext();
}

void ServerConnection::closeAfterSending()
{
    closing_ = true;
    writeNext();
}

void ServerConnection::close()
{
    if (closed_)
        return;
    closed_ = true;
    boost::system::error_code ignored;
    deadline_.cancel();
    stream_->lowest_layer().close(ignored);
    handlers_.onClosed(id_);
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
        while (!self->closed_ && (result = self->decoder_.next(payload)) == FrameDecoder::Result::frame)
            self->handlers_.onFrame(self->id_, payload);
        if (self->closed_)
            return;
        if (result == FrameDecoder::Result::bad) {
            self->close();
            return;
        }
        self->readMore();
    });
}

void ServerConnection::writeNext()
{
    if (!ready_ || writing_ || closed_)
        return;
    if (outgoing_.empty()) {
        if (closing_)
            finish();
        return;
    }
    writing_ = true;
    auto self = shared_from_this();
    asio::async_write(*stream_, asio::buffer(outgoing_.front()), [self](const boost::system::error_code& error,
                                                                        std::size_t) {
        self->writing_ = false;
        if (self->closed_)
            return;
        if (error) {
            self->close();
            return;
        }
        self->queuedBytes_ -= self->outgoing_.front().size();
        self->outgoing_.pop_front();
        self->writeNext();
    });
}

// The client said connection_stop: end TLS politely, then close; the
// shutdown's outcome does not matter.
void ServerConnection::finish()
{
    auto self = shared_from_this();
    deadline_.expires_after(std::chrono::seconds(handshakeSeconds));
    deadline_.async_wait([self](const boost::system::error_code& error) {
        if (!error)
            self->close();
    });
    stream_->async_shutdown([self](const boost::system::error_code&) { self->close(); });
}

}  // namespace tools
