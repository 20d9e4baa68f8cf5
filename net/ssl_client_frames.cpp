// NetString framing of SSLclient: "<decimal length>:<payload>," both ways.
// The header is read one byte per read, asynchronously; FrameReader takes each
// byte and reads the payload and the comma after it in one blocking step each.
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "net/ssl_client.hpp"
#include "platform/log.hpp"

namespace asio = boost::asio;

void SSLclient::doWrite(const std::string& text)
{
    std::string frame = std::to_string(text.size());
    frame.reserve(frame.size() + text.size() + 2);
    frame += ':';
    frame.append(text);
    frame += ',';
    boost::system::error_code error;
    asio::write(*stream, asio::buffer(frame), error);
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
// failed write marks the connection broken.
void SSLclient::handleReadHeader(const boost::system::error_code& error)
{
    if (!error)
        frames.takeHeaderByte(headerByte);
    reading = false;
}
