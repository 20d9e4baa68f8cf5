/*
 * Drives every asynchronous step on its own io_context from the calling thread. The constructor
 * and send() start one operation and spin runUntil on a done flag. receive() first drains frames
 * already decoded, and otherwise keeps one read outstanding through startRead and runs one handler
 * at a time until the deadline. Bytes read go into decoder_; a read error is kept in readError_
 * and reported once the decoded frames are used up.
 */
#include "tools/tls_client.hpp"

#include <stdexcept>

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/write.hpp>
#include <openssl/ssl.h>

namespace tools {

namespace asio = boost::asio;
using asio::ip::tcp;

TlsClient::TlsClient(const std::string& host, const std::string& port, const std::string& caFile,
                     std::chrono::milliseconds limit)
    : context_(asio::ssl::context::tls_client), stream_(io_, context_)
{
    context_.load_verify_file(caFile);
    stream_.set_verify_mode(asio::ssl::verify_peer);
    stream_.set_verify_callback(asio::ssl::host_name_verification(host));
    // Sets the SNI name so that a server with several certificates can pick the one for host;
    // checking the name itself is left to the callback above.
    SSL_set_tlsext_host_name(stream_.native_handle(), host.c_str());

    tcp::resolver resolver(io_);
    boost::system::error_code error;
    // Resolution is blocking and not bounded by limit; only connect and handshake are.
    const auto endpoints = resolver.resolve(host, port, error);
    if (error)
        throw std::runtime_error("resolve " + host + ": " + error.message());
    bool done = false;
    asio::async_connect(stream_.lowest_layer(), endpoints,
                        [&](const boost::system::error_code& result, const tcp::endpoint&) {
                            error = result;
                            done = true;
                        });
    if (!runUntil(done, limit))
        throw std::runtime_error("connect " + host + ":" + port + ": no answer in time");
    if (error)
        throw std::runtime_error("connect " + host + ":" + port + ": " + error.message());
    done = false;
    stream_.async_handshake(asio::ssl::stream_base::client, [&](const boost::system::error_code& result) {
        error = result;
        done = true;
    });
    if (!runUntil(done, limit))
        throw std::runtime_error("handshake: no answer in time");
    if (error)
        throw std::runtime_error("handshake: " + error.message());
}

TlsClient::~TlsClient()
{
    drop();
}

void TlsClient::send(const std::string& payload, std::chrono::milliseconds limit)
{
    const std::string frame = EncodeFrame(payload);
    boost::system::error_code error;
    bool done = false;
    asio::async_write(stream_, asio::buffer(frame), [&](const boost::system::error_code& result, std::size_t) {
        error = result;
        done = true;
    });
    if (!runUntil(done, limit)) {
        // The write still refers to `frame`: cut the connection so that
        // nothing runs on after this call.
        drop();
        throw std::runtime_error("write: not finished in time");
    }
    if (error)
        throw std::runtime_error("write: " + error.message());
}

std::optional<std::string> TlsClient::receive(std::chrono::milliseconds wait)
{
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        std::string payload;
        // Decoded frames are taken before the connection-end check, so frames that arrived before
        // the peer closed are still returned, even with a wait of zero.
        const auto result = decoder_.next(payload);
        if (result == FrameDecoder::Result::frame)
            return payload;
        if (result == FrameDecoder::Result::bad)
            throw std::runtime_error("malformed frame: " + decoder_.error());
        if (!readError_.empty())
            throw std::runtime_error("connection ended: " + readError_);
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return std::nullopt;
        startRead();
        // Runs the read's handler when bytes come, or returns at the end.
        io_.restart();
        io_.run_one_for(end - now);
    }
}

void TlsClient::drop()
{
    boost::system::error_code ignored;
    // Closing fails any outstanding operation; its handler runs with an error on the next run of
    // io_.
    stream_.lowest_layer().close(ignored);
}

void TlsClient::startRead()
{
    // At most one read is outstanding, and none is started again once the stream has ended.
    if (reading_ || !readError_.empty())
        return;
    reading_ = true;
    stream_.async_read_some(asio::buffer(buffer_), [this](const boost::system::error_code& error,
                                                          std::size_t count) {
        reading_ = false;
        if (error) {
            readError_ = error.message();
            return;
        }
        decoder_.feed(buffer_.data(), count);
    });
}

bool TlsClient::runUntil(const bool& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    io_.restart();
    while (!done) {
        const auto now = std::chrono::steady_clock::now();
        // stopped() means no work is left, so a done that can no longer change ends the wait
        // instead of spinning until the deadline.
        if (now >= end || io_.stopped())
            break;
        io_.run_one_for(end - now);
    }
    return done;
}

}  // namespace tools
