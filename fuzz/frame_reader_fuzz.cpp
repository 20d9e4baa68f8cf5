// Drives SSLclient's frame reader (FrameReader, the code the client's async
// header reads feed) from memory: the input is the byte stream a server
// sends. Each header byte goes in as the client's one-byte read hands it
// over; the payload and comma reads take the following bytes; a read past the
// end fails as on a closed connection. An independent reference framer,
// written from the framing rules, predicts what must come out, and the target
// checks the texts handed on (equal and in order), the length and delimiter
// errors logged, failureReported being cleared by each delivery, and the
// reader's bounds (no read over the payload limit, few digits held).
//
// Input form: bytes are taken as they are, except that 0xFE 0xFE hi lo b
// stands for the byte b repeated hi * 256 + lo times, so payloads around the
// 65,536 byte limit fit in a short input. The two-byte mark keeps such long
// streams rare among mutated inputs, and the stream is cut at maxStream bytes
// (one frame at the limit and a little more), so that runs stay quick.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/client_owner.hpp"
#include "net/frame_reader.hpp"
#include "platform/log.hpp"

namespace {

constexpr std::size_t payloadLimit = 65536;
constexpr std::size_t queueTextLimit = 65535;  // a queue message holds the text and a NUL
constexpr std::size_t maxStream = payloadLimit + 256;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string Expand(const std::uint8_t* data, std::size_t size)
{
    std::string stream;
    for (std::size_t i = 0; i < size && stream.size() < maxStream; ++i) {
        if (data[i] == 0xFE && i + 4 < size && data[i + 1] == 0xFE) {
            const std::size_t count = std::size_t(data[i + 2]) << 8 | data[i + 3];
            stream.append(std::min(count, maxStream - stream.size()), char(data[i + 4]));
            i += 4;
        } else {
            stream += char(data[i]);
        }
    }
    return stream;
}

struct Outcome {
    std::vector<std::string> texts;
    int lengthErrors = 0;
    int delimiterErrors = 0;
};

// The framing rules, byte by byte: digits build the length, any other header
// byte but the colon is a length error; after the colon, min(length, 65536)
// payload bytes, the text up to their first NUL is handed on unless it is too
// long for the queue (then the frame ends there, its comma unread), and the
// next byte must be a comma. A read that runs out of bytes ends the stream.
Outcome Reference(const std::string& stream)
{
    Outcome out;
    std::uint64_t length = 0;
    std::size_t at = 0;
    while (at < stream.size()) {
        const char byte = stream[at++];
        if (byte >= '0' && byte <= '9') {
            length = std::min<std::uint64_t>(length * 10 + std::uint64_t(byte - '0'), 1ull << 40);
            continue;
        }
        if (byte != ':') {
            ++out.lengthErrors;
            continue;
        }
        const std::size_t n = std::size_t(std::min<std::uint64_t>(length, payloadLimit));
        length = 0;
        if (n == 0)
            continue;
        if (stream.size() - at < n)
            break;
        const std::string text = stream.substr(at, std::min(n, stream.find('\0', at) - at));
        at += n;
        if (text.size() > queueTextLimit)
            continue;
        out.texts.push_back(text);
        if (at == stream.size())
            break;
        if (stream[at++] != ',')
            ++out.delimiterErrors;
    }
    return out;
}

// Stands in for the worker object: keeps what is handed on, and refuses a
// text the queue could not hold, as the worker's PostToWindow does.
class Owner final : public ClientOwner {
public:
    void PostToWindow(const std::string& text) override
    {
        if (text.size() > queueTextLimit)
            throw std::length_error("reply too large for the queue");
        seen.texts.push_back(text);
    }
    Outcome seen;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string stream = Expand(data, size);
    std::size_t at = 0;

    Owner owner;
    platform::SetLogSink([&owner](const std::string& line) {
        if (line == "NetString length error")
            ++owner.seen.lengthErrors;
        else if (line == "NetString delimiter error")
            ++owner.seen.delimiterErrors;
    });
    FrameReader reader(owner, [&](char* bytes, std::size_t count) {
        Check(count >= 1 && count <= payloadLimit);
        const std::size_t taken = std::min(count, stream.size() - at);
        std::memcpy(bytes, stream.data() + at, taken);
        at += taken;
        if (taken < count)
            throw std::runtime_error("end of stream");
    });

    // The worker's loop: one header byte per pass until the stream ends.
    while (at < stream.size()) {
        owner.failureReported = true;
        const std::size_t before = owner.seen.texts.size();
        reader.takeHeaderByte(stream[at++]);
        Check(owner.failureReported == (owner.seen.texts.size() == before));
        Check(reader.digits().size() <= FrameReader::keptDigits);
    }
    platform::SetLogSink(nullptr);

    const Outcome expected = Reference(stream);
    Check(owner.seen.texts == expected.texts);
    Check(owner.seen.lengthErrors == expected.lengthErrors);
    Check(owner.seen.delimiterErrors == expected.delimiterErrors);
    return 0;
}
