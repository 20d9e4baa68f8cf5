// Stream bytes in and out of messages. Incoming "stream" texts are decoded
// strictly; outgoing stream bytes are cut into messages that each fit the
// program's frame reader, which takes at most 65,535 bytes of text: the
// server re-encodes what it relays instead of passing a provider's text on,
// because a relayed message is longer than the request it came from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/message.hpp"

namespace tools {

// The longest frame payload the program accepts.
inline constexpr std::size_t maxProgramFrame = 65535;

// The program's Base64 "stream" text of `bytes`, with its line breaks.
std::string EncodeStream(std::string_view bytes);

// Base64 with "=" padding, line breaks and other blanks ignored. Empty when
// the text is not valid Base64.
std::optional<std::string> DecodeStream(const std::string& text);

// session_cmd messages with status 0 and command `cmd` carrying `bytes` from
// stream position `pos` on: each has `extra` in its data plus "stream" and
// "streampos", and is at most maxProgramFrame bytes long. Empty when not even
// one byte fits (a session name of nearly that size).
std::vector<std::string> StreamMessages(const std::string& session, const std::string& cmd,
                                        const TextMap& extra, std::uint64_t pos, std::string_view bytes);

}  // namespace tools
