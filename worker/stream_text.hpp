// The "stream" text of a chunk of input bytes and its decoding: as wide text
// for the general request builder, and written straight into a request's
// UTF-8 text with its JSON escapes, with the length that takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The stream text of `length` bytes as a JSON string writes it, between the
// quotes: every "/" and each CR and LF take two characters ("\/", "\r", "\n").
// `slashes` is the number of "/" in the stream text (StreamSlashes).
std::size_t QuotedStreamLength(std::size_t length, std::size_t slashes);
// At least QuotedStreamLength for any bytes of that length: every character a "/".
std::size_t MaxQuotedStreamLength(std::size_t length);

// The number of "/" in StreamText(bytes).
std::size_t StreamSlashes(std::string_view bytes);

// Writes the stream text of the bytes as a JSON string writes it, between the
// quotes, as UTF-8 (it is ASCII) from `out` on and returns the end. The
// buffer needs QuotedStreamLength(...) bytes plus streamWriteSlack after them,
// which the writer may overwrite.
char* WriteQuotedStream(std::string_view bytes, char* out);
// The writer copies 4 bytes where it may keep only 2.
inline constexpr std::size_t streamWriteSlack = 2;
// The same for the longest prefix of the bytes whose text takes at most
// `budget` characters (the prefix LongestQuotedStreamWithin finds), found
// while writing it, in one pass; `taken` gets the prefix's length. The buffer
// needs `budget` bytes (or the whole text, if shorter) plus streamWriteSlack.
char* WriteQuotedStreamWithin(std::string_view bytes, std::size_t budget, char* out, std::size_t& taken);

// The largest n whose first n bytes give a quoted stream text of at most
// `budget` characters. The length only grows with n, so one pass finds it.
std::size_t LongestQuotedStreamWithin(std::string_view bytes, std::size_t budget);
