#include "net/ssl_client.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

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
      }),
      signalWatch(ioService)
{
    const int signalHandle = ::fcntl(owner->workSignal.handle(), F_DUPFD_CLOEXEC, 0);
    if (signalHandle < 0)
        throw std::system_error(errno, std::generic_category(), "duplicating the work signal");
    boost::system::error_code watchError;
    signalWatch.assign(signalHandle, watchError);
    if (watchError) {
        ::close(signalHandle);
        throw boost::system::system_error(watchError, "watching the work signal");
    }

    // Resolution is not covered by the deadline; a failure throws.
    resolve();
    loadTrustedCertificates();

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
    else
        Log(failureText(failure));
}

void SSLclient::resolve()
{
    try {
        endpoints = resolver.resolve(owner->host, owner->port, tcp::resolver::address_configured);
    } catch (const boost::system::system_error& e) {
        throw boost::system::system_error(e.code(), failureText("cannot resolve \"" + owner->host + "\" (port \""
                                                                + owner->port + "\")"));
    }
}

// The file is named by a bare name, so the text gives the full path it was
// looked for at: the working directory is what a user most often gets wrong.
void SSLclient::loadTrustedCertificates()
{
    try {
        context.load_verify_file(owner->certFile);
    } catch (const boost::system::system_error& e) {
        std::error_code ignored;
        const std::string path = std::filesystem::absolute(owner->certFile, ignored).string();
        // OpenSSL reports a file it cannot open as a bare "system lib"
        // error; the file system says why.
        boost::system::error_code why = e.code();
        if (::access(owner->certFile.c_str(), R_OK) != 0)
            why.assign(errno, boost::system::system_category());
        throw boost::system::system_error(why, failureText("cannot load trusted certificates from " + path));
    }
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
        fail("TCP connect: " + error.message());
        return;
    }
    // Frames go out as soon as they are written, not held back for the
    // server's acknowledgement of the previous one.
    boost::system::error_code noDelayError;
    stream->lowest_layer().set_option(tcp::no_delay(true), noDelayError);
    if (noDelayError)
        Log("TCP_NODELAY: " + noDelayError.message());
    handshaking = true;
    stream->async_handshake(asio::ssl::stream_base::client,
                            [this](const boost::system::error_code& e) { handleHandshake(e); });
}

void SSLclient::handleHandshake(const boost::system::error_code& error)
{
    if (error) {
        std::string reason = "TLS handshake: " + error.message();
        // A rejected certificate: OpenSSL's own reason why.
        const long verdict = SSL_get_verify_result(stream->native_handle());
        if (verdict != X509_V_OK)
            reason += std::string(": ") + X509_verify_cert_error_string(verdict);
        fail(reason);
    }
    deadline.cancel();
    Log("timer canceled at " + TimeOfDayText());
}

void SSLclient::handleTimeout(const boost::system::error_code& error)
{
    if (error == asio::error::operation_aborted)
        return;
    fail("no answer within " + std::to_string(deadlineSeconds) + " seconds ("
         + (handshaking ? "TLS handshake" : "TCP connect") + " not finished)");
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

void SSLclient::fail(const std::string& reason)
{
    connected = false;
    if (failure.empty())
        failure = reason;
}

std::string SSLclient::failureText(const std::string& reason) const
{
    return "Connection to " + owner->host + ":" + owner->port + " failed: " + reason;
}

void SSLclient::write(std::string text)
{
    ++framesQueued;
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

void SSLclient::serve(std::chrono::milliseconds pause)
{
    std::optional<std::chrono::steady_clock::time_point> written;
    if (connected) {
        // Right after construction, and after a wait that ran out of work,
        // the io_context is stopped.
        if (ioService.stopped())
            ioService.restart();
        // Only queued frames need a poll of their own: a reply is handled
        // by the wait below as soon as it arrives.
        if (framesQueued > 0) {
            ioService.poll();
            written = frameWritten;
        }
        if (!reading && connected) {
            reading = true;
            startRead();
        }
    }
    // The pause starts once the frames are out, as a sleep after them would.
    const auto until = written.value_or(std::chrono::steady_clock::now()) + pause;
    if (connected) {
        // Returns early when a reply ended the header read (until the next
        // pass nothing more is read) or a write failed.
        withinWait = true;
        ioService.run_until(until);
        withinWait = false;
        if (ioService.stopped())
            ioService.restart();
    }
    std::this_thread::sleep_until(until);
}

void SSLclient::waitForWork(std::chrono::steady_clock::time_point until)
{
    if (!connected || !reading)
        return;
    if (ioService.stopped())
        ioService.restart();
    signalled = false;
    watchingSignal = true;
    signalWatch.async_wait(asio::posix::descriptor_base::wait_read, [this](const boost::system::error_code& error) {
        watchingSignal = false;
        signalled = !error;
    });
    withinWait = true;
    while (!signalled && reading && connected && ioService.run_one_until(until) > 0) {
    }
    withinWait = false;
    // The handler refers to this client: it must have run before the next
    // wait arms another.
    if (watchingSignal) {
        signalWatch.cancel();
        while (watchingSignal && ioService.run_one() > 0) {
        }
    }
}
