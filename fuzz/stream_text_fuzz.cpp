// The stream text both ways. The input's first byte picks the check:
//  - even: the rest is a chunk of input bytes (at most one chunk's worth);
//    StreamText must have the line layout of the encoding rules and
//    DecodeStream must give the bytes back exactly; the request StreamRequest
//    writes for the chunk (a "send" when bit 1 is set, else a "broadcast")
//    must be the general builder's, its computed size the text's, and its
//    largest chunk must fit a queue message;
//  - odd: the rest is a received stream text, one code unit per byte as
//    received texts are widened, except that a byte 0x01 makes the next two
//    bytes one 16-bit unit (a \u escape in the JSON gives any unit); it must
//    decode as a small reference decoder written from the decoding rules
//    says, appended after what the cache already holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "worker/protocol.hpp"
#include "worker/stream_request.hpp"
#include "worker/stream_text.hpp"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every 4 alphabet characters give 3 bytes; other characters are skipped; a
// NUL ends the text; a last group of k characters (k = 2 or 3) gives k - 1 bytes.
std::string ReferenceDecode(const std::u16string& text)
{
    static const std::u16string alphabet =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned group[4];
    int filled = 0;
    auto flush = [&](int bytes) {
        const unsigned long packed = (unsigned long)group[0] << 18 | group[1] << 12 |
                                     group[2] << 6 | group[3];
        for (int b = 0; b < bytes; ++b)
            out += char((packed >> (16 - 8 * b)) & 0xFF);
    };
    for (const char16_t c : text) {
        if (c == 0)
            break;
        const std::size_t index = alphabet.find(c);
        if (index == std::u16string::npos)
            continue;
        group[filled++] = unsigned(index);
        if (filled == 4) {
            flush(3);
            filled = 0;
        }
    }
    if (filled >= 2) {
        for (int k = filled; k < 4; ++k)
            group[k] = 0;
        flush(filled - 1);
    }
    return out;
}

// The layout of the encoder's text for n bytes: 4 characters per complete
// group with CR LF after every 76th of them, then one padded group.
void CheckLayout(const std::u16string& text, std::size_t n)
{
    const std::size_t groupChars = n / 3 * 4;
    const std::size_t breaks = groupChars / 76;
    const std::size_t tail = n % 3 ? 4 : 0;
    Check(text.size() == groupChars + 2 * breaks + tail);
    std::size_t at = 0;
    for (std::size_t line = 0; line < breaks; ++line) {
        at += 76;
        Check(text.compare(at, 2, u"\r\n") == 0);
        at += 2;
    }
    Check(text.find(u'\r', at) == std::u16string::npos);
    Check(text.find(u'\n', at) == std::u16string::npos);
    if (n % 3 == 1)
        Check(text.compare(text.size() - 2, 2, u"==") == 0);
    if (n % 3 == 2)
        Check(text[text.size() - 1] == u'=' && text[text.size() - 2] != u'=');
}

// The fast request against the general builder's, for a session name and a
// recipient that the JSON text escapes and encodes.
void CheckRequest(std::string_view chunk, const std::u16string& stream, bool send)
{
    const std::u16string session = u"fuzz/\u00e9";
    const std::u16string recipient = u"p\"1";
    const std::u16string cmd = send ? cmds::send : cmds::broadcast;
    const StreamRequest request(session, cmd, 4242, send ? &recipient : nullptr);
    ArgMap data{{keys::stream, stream}, {keys::streampos, u"4242"}};
    if (send)
        data[keys::licenseid] = recipient;
    const std::string text = request.Text(chunk);
    Check(text == SessionRequestText(&cmd, &data, funcs::sessionCmd, session));
    Check(request.Size(chunk.size(), StreamSlashes(chunk)) == text.size());
    const std::size_t n = request.LargestChunk(chunk);
    Check(n <= chunk.size());
    Check(request.Size(n, StreamSlashes(chunk.substr(0, n))) <= maxQueueText);
    const StreamRequest::Fitted fitted = request.Fit(chunk);
    Check(fitted.length == n && fitted.text == (n > 0 ? request.Text(chunk.substr(0, n)) : ""));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        const std::string_view chunk = rest.substr(0, maxChunkBytes);
        const std::u16string text = StreamText(chunk);
        CheckLayout(text, chunk.size());
        Check(DecodeStream(text) == chunk);
        CheckRequest(chunk, text, data[0] & 2);
        return 0;
    }

    std::u16string text;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(rest[i]);
        if (byte == 0x01 && i + 2 < rest.size()) {
            text += char16_t(static_cast<unsigned char>(rest[i + 1]) << 8 |
                             static_cast<unsigned char>(rest[i + 2]));
            i += 2;
        } else {
            text += char16_t(byte);
        }
    }
    const std::string bytes = DecodeStream(text);
    Check(bytes == ReferenceDecode(text));
    Check(bytes.size() <= text.size() * 3 / 4);
    return 0;
}
