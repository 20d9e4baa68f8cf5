// NetString framing of SSLclient: "<decimal length>:<payload>," both ways.
// The header is read one byte per read, asynchronously; FrameReader takes each
// byte and reads the payload and the comma after it in one blocking step each.
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "net/ssl_client.hpp"
#include "net/tcp_cork.hpp"
#include "platform/log.hpp"

namespace asio = boost::asio;

void SSLclient::doWrite(const std::string& text)
{
    --framesQueued;
    // One buffer for the whole frame, so that it goes out as one TLS write
    // (a gather write would make a record of each part); kept between
    // frames, so a pass allocates nothing for it.
    frameBuffer.assign(std::to_string(text.size()));
    frameBuffer += ':';
    frameBuffer += text;
    frameBuffer += ',';
    boost::system::error_code error;
    {
        const TcpCork cork(stream->lowest_layer().native_handle());
        asio::write(*stream, asio::buffer(frameBuffer), error);
        // Taken before the cork comes out: sending the held records wakes
        // the server, which on a shared machine may take this thread's CPU
        // for a while, and the pass's pause counts from the frame being
        // handed over, not from the thread getting its CPU back.
        frameWritten = std::chrono::steady_clock::now();
    }
    if (error) {
        connected = false;
        Log("write error : " + error.message());
    }
}

void SSLclient::startRead()
{
    asio::async_read(*stream, asio::buffer(&headerByte, 1),
                     [this](const boost::system::error_code& error, std::size_t) {
                         handleReadHeader(error);
                     });
}

// A failed header read (a closed connection included) is ignored: only a
// failed write marks the connection broken. Inside a wait the next header byte
// is read at once until the frame is done, so the rest of a header already
// received costs no further passes.
void SSLclient::handleReadHeader(const boost::system::error_code& error)
{
    if (!error && !frames.takeHeaderByte(headerByte) && withinWait && connected) {
        startRead();
        return;
    }
    reading = false;
}
