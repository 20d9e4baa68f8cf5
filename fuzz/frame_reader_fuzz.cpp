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
// Input form: header bytes are the input's bytes as they are. Payload and
// comma reads expand run marks, 0xFE 0xFE hi lo b standing for the byte b
// repeated hi * 256 + lo times, so payloads around the 65,536 byte limit fit
// in a short input, while a long stretch of (costly, logged) header bytes
// cannot come from a few input bytes: the rest of a run that a payload read
// stopped inside is dropped before the next header byte. Marks stop expanding once maxExpanded
// bytes have come from them, so that runs stay quick.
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

// The target's own code stays out of the coverage the fuzzer steers by (and
// out of its cost): only the reader's branches count.
#define HARNESS __attribute__((no_sanitize("coverage")))

namespace {

constexpr std::size_t payloadLimit = 65536;
constexpr std::size_t queueTextLimit = 65535;  // a queue message holds the text and a NUL
constexpr std::size_t maxExpanded = 2 * payloadLimit;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The input as the stream a server sends, read as the reader reads it: one
// header byte at a time, or a run of payload (or comma) bytes.
class Feed {
public:
    HARNESS Feed(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    HARNESS bool ended() const { return at == size; }

    // The next input byte; call only when not ended.
    HARNESS char headerByte()
    {
        runLeft = 0;
        return char(data[at++]);
    }

    // Copies up to `count` bytes, expanding run marks; fewer at the end.
    HARNESS std::size_t read(char* out, std::size_t count)
    {
        std::size_t done = 0;
        while (done < count) {
            if (runLeft > 0) {
                const std::size_t k = std::min(runLeft, count - done);
                std::memset(out + done, runByte, k);
                done += k;
                runLeft -= k;
            } else if (at == size) {
                break;
            } else if (at + 4 < size && data[at] == 0xFE && data[at + 1] == 0xFE &&
                       expanded < maxExpanded) {
                runLeft = std::min(std::size_t(data[at + 2]) << 8 | data[at + 3], maxExpanded - expanded);
                expanded += runLeft;
                runByte = char(data[at + 4]);
                at += 5;
            } else {
                out[done++] = char(data[at++]);
            }
        }
        return done;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::size_t runLeft = 0;  // bytes of the current run not yet read
    char runByte = 0;
    std::size_t expanded = 0;
};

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
HARNESS Outcome Reference(Feed feed)
{
    Outcome out;
    std::uint64_t length = 0;
    while (!feed.ended()) {
        const char byte = feed.headerByte();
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
        std::string payload(n, '\0');
        if (feed.read(&payload[0], n) < n)
            break;
        const std::string text = payload.substr(0, payload.find('\0'));
        if (text.size() > queueTextLimit)
            continue;
        out.texts.push_back(text);
        char comma = 0;
        if (feed.read(&comma, 1) < 1)
            break;
        if (comma != ',')
            ++out.delimiterErrors;
    }
    return out;
}

// Stands in for the worker object: keeps what is handed on, and refuses a
// text the queue could not hold, as the worker's PostToWindow does.
class Owner final : public ClientOwner {
public:
    HARNESS void PostToWindow(const std::string& text) override
    {
        if (text.size() > queueTextLimit)
            throw std::length_error("reply too large for the queue");
        seen.texts.push_back(text);
    }
    Outcome seen;
};

}  // namespace

extern "C" HARNESS int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Feed feed(data, size);

    Owner owner;
    platform::SetLogSink([&owner](const std::string& line) HARNESS {
        if (line == "NetString length error")
            ++owner.seen.lengthErrors;
        else if (line == "NetString delimiter error")
            ++owner.seen.delimiterErrors;
    });
    FrameReader reader(owner, [&](char* bytes, std::size_t count) HARNESS {
        Check(count >= 1 && count <= payloadLimit);
        if (feed.read(bytes, count) < count)
            throw std::runtime_error("end of stream");
    });

    // The worker's loop: one header byte per pass until the stream ends.
    while (!feed.ended()) {
        owner.failureReported = true;
        const std::size_t before = owner.seen.texts.size();
        reader.takeHeaderByte(feed.headerByte());
        Check(owner.failureReported == (owner.seen.texts.size() == before));
        Check(reader.digits().size() <= FrameReader::keptDigits);
    }
    platform::SetLogSink(nullptr);

    const Outcome expected = Reference(Feed(data, size));
    Check(owner.seen.texts == expected.texts);
    Check(owner.seen.lengthErrors == expected.lengthErrors);
    Check(owner.seen.delimiterErrors == expected.delimiterErrors);
    return 0;
}
