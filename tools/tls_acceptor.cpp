/*
 * Listens in the constructor and, from start(), keeps one async_accept outstanding. Each success
 * hands the stream to onAccept_ and starts the next accept, a failure first waits 100 ms on
 * retry_, and close() ends the chain by closing the acceptor and cancelling the timer.
 */
#include "tools/tls_acceptor.hpp"

#include <chrono>

#include <boost/asio/error.hpp>

namespace tools {

namespace asio = boost::asio;
using asio::ip::tcp;

TlsAcceptor::TlsAcceptor(asio::io_context& io, const std::string& certFile, const std::string& keyFile,
                         const std::string& address, unsigned short port)
    : io_(io), context_(asio::ssl::context::tls_server), acceptor_(io), retry_(io)
{
    context_.use_certificate_chain_file(certFile);
    context_.use_private_key_file(keyFile, asio::ssl::context::pem);
    const tcp::endpoint endpoint(asio::ip::make_address(address), port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    // Read back from the socket, so port 0 reports the port the system chose.
    port_ = acceptor_.local_endpoint().port();
}

void TlsAcceptor::start(std::function<void(std::shared_ptr<TlsStream>)> onAccept)
{
    onAccept_ = std::move(onAccept);
    acceptNext();
}

void TlsAcceptor::close()
{
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    retry_.cancel();
}

void TlsAcceptor::acceptNext()
{
    // Each stream shares context_; the handler's copy of the shared pointer keeps it alive until
    // the accept completes.
    auto stream = std::make_shared<TlsStream>(io_, context_);
    acceptor_.async_accept(stream->lowest_layer(), [this, stream](const boost::system::error_code& error) {
        if (error == asio::error::operation_aborted || !acceptor_.is_open())
            return;
        if (!error) {
            onAccept_(stream);
            acceptNext();
            return;
        }
        retry_.expires_after(std::chrono::milliseconds(100));
        retry_.async_wait([this](const boost::system::error_code& waitError) {
            if (!waitError && acceptor_.is_open())
                acceptNext();
        });
    });
}

}  // namespace tools
