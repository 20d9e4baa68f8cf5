// One TLS connection to the session server, made by the constructor and used
// until it breaks; a client is never reconnected.
//
// Principles of operation. The client owns an io_context that runs only
// inside the constructor and inside poll, on the thread that owns the client
// (the worker thread). The constructor resolves the owner's host and port,
// connects over TCP and runs the TLS handshake under a 10-second deadline,
// checking the server's chain against the owner's certFile (a bare name,
// looked up in the working directory). Messages travel as NetString frames:
// write queues a frame, poll (or serve) sends it and reads the incoming header
// one byte per read; a payload is read in one blocking step and handed to the
// owner's PostToWindow. Within serve's pause and waitForWork a header that has
// begun is read to its end at once, so a frame takes one pass, not one per
// header byte; poll reads at most one header byte per call.
//
// Failures: construction throws boost::system::system_error when the TLS
// context, the resolution or the certificate file fails; a failed connect,
// handshake or deadline only leaves connected false. Either way a failed
// connection gives one text saying why, "Connection to <host>:<port> failed:
// <reason>": the thrown error's what() (the name that does not resolve, the
// full path of the certificate file that cannot be loaded), or one line the
// constructor logs (the refused connect, OpenSSL's reason for rejecting the
// server's certificate, the deadline and the step it cut short). A failed
// write sets connected false; failed reads are logged and leave it alone.
//
// Blocking: payload and comma reads, frame writes and poll(true) wait without
// a time limit; the owner's breaker cuts them short from another thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/ssl/verify_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

#include "net/client_owner.hpp"
#include "net/frame_reader.hpp"

class SSLclient {
public:
    static constexpr int deadlineSeconds = 10;

    // Connects (see above); returns when the handshake is done or has failed,
    // or at the deadline.
    explicit SSLclient(ClientOwner* owner);
    // Closes the socket without a TLS close notification.
    ~SSLclient();
    SSLclient(const SSLclient&) = delete;
    SSLclient& operator=(const SSLclient&) = delete;

    // Queues one frame holding text (pass it by std::move when it is not used
    // afterwards, so a large request is not copied); it goes out in a later poll.
    void write(std::string text);
    // block false: runs the ready handlers and keeps one header read going.
    // block true: runs until the queued frames are written and the
    // outstanding header read has completed; starts no new read.
    // Does nothing when connected is false.
    void poll(bool block);
    // One service pass of the owner: sends the queued frames, keeps one
    // header read going, then pauses for `pause`, handling a reply that
    // arrives meanwhile. The pause counts from the moment the pass's frame
    // was handed to the socket, so time the thread then loses to other
    // programs is not added to it. It is one wait on the socket rather than
    // a poll and a sleep. It pauses the full time when connected is false
    // too.
    void serve(std::chrono::milliseconds pause);
    // After a pass that had nothing to send: waits until the owner's
    // workSignal is raised, a frame from the server has been handled (or a
    // read failed), the connection fails, or `until`. Returns at once when
    // connected is false or no header read is going on.
    void waitForWork(std::chrono::steady_clock::time_point until);

    // True until a connect, handshake, deadline or write fails; read by the
    // owner's thread (atomic so that a diagnostic read elsewhere is no race).
    std::atomic<bool> connected{true};

private:
    using Stream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket>;

    void handleConnect(const boost::system::error_code& error);
    void handleHandshake(const boost::system::error_code& error);
    void handleTimeout(const boost::system::error_code& error);
    bool verifyCertificate(bool preverified, boost::asio::ssl::verify_context& context);
    // Marks the connection failed; the first reason given is the one logged.
    void fail(const std::string& reason);
    // "Connection to <host>:<port> failed: <reason>".
    std::string failureText(const std::string& reason) const;
    // Resolution and the certificate file, each throwing its failure text.
    void resolve();
    void loadTrustedCertificates();

    // NetString framing (ssl_client_frames.cpp).
    void doWrite(const std::string& text);
    void startRead();
    void handleReadHeader(const boost::system::error_code& error);

    boost::asio::io_context ioService;
    boost::asio::ip::tcp::resolver resolver;
    boost::asio::ip::tcp::resolver::results_type endpoints;
    boost::asio::ssl::context context;
    std::unique_ptr<Stream> stream;
    boost::asio::steady_timer deadline;
    bool handshaking = false;  // the TCP connect is done, the handshake runs
    std::string failure;       // why the connection failed; empty while it has not
    bool reading = false;
    bool withinWait = false;   // inside serve's pause or waitForWork
    bool watchingSignal = false;  // signalWatch has a wait outstanding
    bool signalled = false;       // the owner's workSignal was seen raised
    std::size_t framesQueued = 0;  // written, not yet sent
    std::string frameBuffer;       // the frame being sent
    std::chrono::steady_clock::time_point frameWritten;  // when the last frame was handed over
    char headerByte = 0;
    ClientOwner* owner;
    FrameReader frames;  // the header's state, the payload buffer
    // A duplicate of the owner's workSignal handle, for waitForWork.
    boost::asio::posix::stream_descriptor signalWatch;
};
