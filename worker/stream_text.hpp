// The "stream" text of a chunk of input bytes and its decoding, and how many
// bytes of a chunk fit in one queued "broadcast" or "send" request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "worker/protocol.hpp"

// The largest text a queue message holds (65,536 bytes with its NUL).
inline constexpr std::size_t maxQueueText = 65535;
// The most input bytes one chunk carries.
inline constexpr std::size_t maxChunkBytes = 32768;

// Base64 (standard alphabet, "=" padding) of the bytes. A CR LF follows every
// 76th character of the complete 3-byte groups, the last one included; the
// padded group of 1 or 2 leftover bytes follows without a line break.
std::u16string StreamText(std::string_view bytes);

// The bytes of a received stream text, read as Base64: characters
// outside the alphabet (line breaks, "=" included) are skipped, a NUL ends the
// text, and a last incomplete group gives the whole bytes its 6-bit units
// fill (2 characters 1 byte, 3 characters 2, 1 character none).
std::string DecodeStream(const std::u16string& text);

// The largest n such that the session command
//   {"cmd":cmd,"data":{...extra...,"stream":StreamText(first n bytes),
//    "streampos":streamPos},"func":"session_cmd","sessionid":session}
// as BuildRequest writes it is at most maxQueueText bytes: a "broadcast" by
// default, or a "send" with its "licenseid" in `extra`. 0 when not even one
// byte fits (a session name of nearly 64 KiB). One pass over the bytes.
std::size_t LargestStreamChunk(const std::u16string& session, std::uint64_t streamPos,
                               std::string_view bytes, const std::u16string& cmd = cmds::broadcast,
                               const ArgMap& extra = {});
