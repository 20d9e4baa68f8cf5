#include "net/frame_reader.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <utility>

#include "platform/log.hpp"

namespace {

// A length that does not fit a 32-bit signed integer is taken as its largest
// value; only payloadLimit bytes are ever read for it.
constexpr std::size_t lengthClamp = INT_MAX;

// Made once: a server sending junk header bytes logs one line per byte.
const std::string lengthError = "NetString length error";
const std::string delimiterError = "NetString delimiter error";

}  // namespace

FrameReader::FrameReader(ClientOwner& owner, ReadExactly readExactly)
    : owner(owner),
      readExactly(std::move(readExactly)),
      payload(std::make_unique<std::array<char, payloadLimit>>())
{
}

bool FrameReader::takeHeaderByte(char byte)
{
    if (byte == ':') {
        const std::size_t length = announcedLength();
        lengthDigits.clear();
        // An empty frame reads nothing more: its comma arrives as the next
        // header byte.
        if (length > 0)
            readPayload(length);
        return true;
    }
    if (byte >= '0' && byte <= '9') {
        // A server sending digits for ever costs nothing: leading zeros and
        // digits past the clamp are not kept.
        const bool leadingZero = byte == '0' && lengthDigits.empty();
        if (!leadingZero && lengthDigits.size() < keptDigits)
            lengthDigits += byte;
    } else {
        Log(lengthError);
    }
    return false;
}

std::size_t FrameReader::announcedLength() const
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
void FrameReader::readPayload(std::size_t length)
{
    const std::size_t n = std::min(length, payloadLimit);
    char* bytes = payload->data();
    std::memset(bytes, 0, payloadLimit);
    try {
        readExactly(bytes, n);
        // The text ends at the first NUL, and never runs past the bytes read.
        owner.PostToWindow(std::string(bytes, strnlen(bytes, n)));
        owner.failureReported = false;
        char delimiter = 0;
        readExactly(&delimiter, 1);
        if (delimiter != ',')
            Log(delimiterError);
    } catch (const std::exception& e) {
        Log(e.what());
    }
}
