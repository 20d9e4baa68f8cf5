// The request of one "broadcast" or "send" session command that carries a
// chunk of the stream, written straight from the chunk's bytes. Its text is
// byte for byte what SessionRequestText makes of
//   {"cmd":cmd,"data":{"licenseid":recipient,"stream":StreamText(chunk),
//    "streampos":pos},"func":"session_cmd","sessionid":session}
// ("licenseid" only with a recipient), without the wide text and the value
// tree in between: the input pump and the replays send one per chunk, and
// the general builder would cost many times the Base64 itself.
//
// Everything but the stream text is made once, by the constructor, so the
// size of a request is arithmetic on the chunk's length and its number of
// "/" (the only characters of the stream text that JSON escapes, apart from
// the line breaks), and the chunk can be cut to fit a queue message before
// its text is built, or while it is built (Fit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class StreamRequest {
public:
    // A "send" names its recipient; a "broadcast" passes none.
    StreamRequest(const std::u16string& session, const std::u16string& cmd, std::uint64_t streamPos,
                  const std::u16string* recipient = nullptr);

    // Bytes of the request for a chunk of `length` bytes whose stream text
    // holds `slashes` "/".
    std::size_t Size(std::size_t length, std::size_t slashes) const;
    // The largest n whose request for the first n bytes fits a queue message
    // (maxQueueText bytes); 0 when not even one byte fits.
    std::size_t LargestChunk(std::string_view bytes) const;
    // The request's text for the chunk.
    std::string Text(std::string_view chunk) const;

    struct Fitted {
        std::size_t length;  // bytes of the chunk it carries
        std::string text;    // the request; empty when length is 0
    };
    // The request for the first LargestChunk(bytes) bytes, found while its
    // text is written: one pass over the bytes instead of two.
    Fitted Fit(std::string_view bytes) const;

private:
    std::string head;  // the text before the stream text
    std::string tail;  // the text after it
    // An unpaired surrogate ends the UTF-8 text. In cmd or recipient it ends
    // it within head, and every chunk gives head alone.
    bool cutBeforeStream = false;
};
