// Accepts TLS connections on one address for the tools' servers: the TLS test
// peer and the session server share it. It only accepts TCP and wraps each
// socket in a TLS stream of its server context; the handshake, and everything
// after it, is the caller's.
//
// Everything runs on the io_context it was given; start and close must be
// called on that context's thread (or before it runs).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>

namespace tools {

using TlsStream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket>;

class TlsAcceptor {
public:
    // Loads the PEM certificate chain and key and listens at once; throws
    // boost::system::system_error when one of them cannot be used. Port 0
    // picks a free port (see port()).
    TlsAcceptor(boost::asio::io_context& io, const std::string& certFile, const std::string& keyFile,
                const std::string& address, unsigned short port);

    unsigned short port() const { return port_; }

    // Hands every accepted connection, not yet handshaken, to onAccept until
    // close(). After a failed accept (say, out of descriptors) it tries again
    // a little later rather than at once.
    void start(std::function<void(std::shared_ptr<TlsStream>)> onAccept);
    void close();

private:
    void acceptNext();

    boost::asio::io_context& io_;
    boost::asio::ssl::context context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_;
    unsigned short port_ = 0;
    std::function<void(std::shared_ptr<TlsStream>)> onAccept_;
};

}  // namespace tools
