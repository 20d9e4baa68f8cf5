// NetString framing of SSLclient: "<decimal length>:<payload>," both ways.
// The header is read one byte per read, asynchronously; the payload and the
// comma after it are read in one blocking step each.
#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "net/ssl_client.hpp"
#include "platform/log.hpp"

namespace asio = boost::asio;

namespace {

// A length that does not fit a 32-bit signed integer is taken as its largest
// value; only payloadLimit bytes are ever read for it.
constexpr std::size_t lengthClamp = INT_MAX;
// Digits beyond this many (without leading zeros) cannot change the clamped
// value, so they are not kept: a server sending digits for ever costs nothing.
constexpr std::size_t keptDigits = 11;

}  // namespace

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

void SSLclient::handleReadHeader(const boost::system::error_code& error)
{
    if (!error) {
        if (headerByte == ':') {
            const std::size_t length = announcedLength();
            lengthDigits.clear();
            if (length > 0)
                readPayload(length);
        } else if (headerByte >= '0' && headerByte <= '9') {
            const bool leadingZero = headerByte == '0' && lengthDigits.empty();
            if (!leadingZero && lengthDigits.size() < keptDigits)
                lengthDigits += headerByte;
        } else {
            Log("NetString length error");
        }
    }
    reading = false;
}

std::size_t SSLclient::announcedLength() const
{
    std::size_t value = 0;
    for (char digit : lengthDigits) {
        value = value * 10 + static_cast<std::size_t>(digit - '0');
        if (value >= lengthClamp)
            return lengthClamp;
    }
    return value;
}

// Reads the payload of a frame whose colon has just arrived, hands its text
// on, then reads the byte that must be the comma.
void SSLclient::readPayload(std::size_t length)
{
    const std::size_t n = std::min(length, payloadLimit);
    char* bytes = payload->data();
    std::memset(bytes, 0, payloadLimit);
    try {
        asio::read(*stream, asio::buffer(bytes, n));
        // The text ends at the first NUL, and never runs past the bytes read.
        owner->PostToWindow(std::string(bytes, strnlen(bytes, n)));
        owner->failureReported = false;
        asio::read(*stream, asio::buffer(&headerByte, 1));
        if (headerByte != ',')
            Log("NetString delimiter error");
    } catch (const std::exception& e) {
        Log(e.what());
    }
}
