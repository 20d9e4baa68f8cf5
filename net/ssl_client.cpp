#include "net/ssl_client.hpp"

#include <chrono>
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <openssl/x509.h>

#include "net/log_timestamp.hpp"
#include "platform/log.hpp"

namespace asio = boost::asio;
using asio::ip::tcp;

SSLclient::SSLclient(ClientOwner* owner)
    : resolver(ioService),
      context(asio::ssl::context::sslv23),
      deadline(ioService),
      owner(owner),
      frames(*owner, [this](char* bytes, std::size_t count) {
          asio::read(*stream, asio::buffer(bytes, count));
      })
{
    // Resolution is not covered by the deadline; a failure throws.
    endpoints = resolver.resolve(owner->host, owner->port, tcp::resolver::address_configured);
    context.load_verify_file(owner->certFile);

    stream = std::make_unique<Stream>(ioService, context);
    stream->set_verify_mode(asio::ssl::verify_peer);
    stream->set_verify_callback(
        [this](bool preverified, asio::ssl::verify_context& ctx) {
            return verifyCertificate(preverified, ctx);
        });

    asio::async_connect(stream->lowest_layer(), endpoints,
                        [this](const boost::system::error_code& error, const tcp::endpoint&) {
                            handleConnect(error);
                        });
    deadline.expires_after(std::chrono::seconds(deadlineSeconds));
    deadline.async_wait([this](const boost::system::error_code& error) { handleTimeout(error); });
    Log("timer created at " + TimeOfDayText());

    ioService.run();
    if (connected)
        owner->breaker.attach(stream->lowest_layer().native_handle());
}

SSLclient::~SSLclient()
{
    ioService.stop();
    owner->breaker.detach();
    // Closing the socket ends the connection without a TLS close notification.
    stream.reset();
}

void SSLclient::handleConnect(const boost::system::error_code& error)
{
    if (error) {
        // The deadline stays armed: construction returns when it expires.
        connected = false;
        Log(error.message());
        return;
    }
    // Frames go out as soon as they are written, not held back for the
    // server's acknowledgement of the previous one.
    boost::system::error_code noDelayError;
    stream->lowest_layer().set_option(tcp::no_delay(true), noDelayError);
    if (noDelayError)
        Log("TCP_NODELAY: " + noDelayError.message());
    stream->async_handshake(asio::ssl::stream_base::client,
                            [this](const boost::system::error_code& e) { handleHandshake(e); });
}

void SSLclient::handleHandshake(const boost::system::error_code& error)
{
    if (error) {
        connected = false;
        Log(error.message());
    }
    deadline.cancel();
    Log("timer canceled at " + TimeOfDayText());
}

void SSLclient::handleTimeout(const boost::system::error_code& error)
{
    if (error == asio::error::operation_aborted)
        return;
    connected = false;
    Log("socket timeout at " + TimeOfDayText());
    Log(error.message());
    // Abandons the connect or handshake still running; it ends with the client.
    ioService.stop();
}

bool SSLclient::verifyCertificate(bool preverified, asio::ssl::verify_context& ctx)
{
    char subject[256] = {};
    X509* certificate = X509_STORE_CTX_get_current_cert(ctx.native_handle());
    if (certificate)
        X509_NAME_oneline(X509_get_subject_name(certificate), subject, sizeof subject);
    Log(std::string("Verifying: ") + subject);
    return preverified;
}

void SSLclient::write(std::string text)
{
    asio::post(ioService, [this, text = std::move(text)]() { doWrite(text); });
}

void SSLclient::poll(bool block)
{
    if (!connected)
        return;
    if (block) {
        // Right after construction the io_context is stopped; frames queued
        // since then must still go out.
        if (ioService.stopped())
            ioService.restart();
        ioService.run();
        return;
    }
    ioService.poll();
    if (ioService.stopped())
        ioService.restart();
    if (!reading) {
        reading = true;
        asio::post(ioService, [this]() { startRead(); });
    }
}
