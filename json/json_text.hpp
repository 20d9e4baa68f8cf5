// Reading and writing JSON text. The rules are part of the wire format and
// differ from RFC 8259 in a few deliberate ways: literal words in any letter
// case, a raw tab allowed inside strings, bytes widened one to one without
// UTF-8 decoding, members written in key order. Stateless; safe from any thread.
#pragma once

#include <memory>
#include <string>

#include "json/json_value.hpp"

// Deepest nesting of Arrays and Objects ParseText accepts; deeper text is
// refused so hostile input cannot exhaust the stack. Real messages are 2 deep.
constexpr int maxJsonDepth = 512;

// Parses a NUL-terminated narrow text holding exactly one value with only
// blanks around it. Each byte becomes one 16-bit code unit of the same value.
// Returns null for any syntax error (there is no position or message).
std::unique_ptr<JsonValue> ParseText(const char* text);

// Writes the value without blanks or line breaks; Object members in key order;
// a Number that is not finite is written as null.
std::u16string ToText(const JsonValue& value);

// The quoted JSON string form of the text.
std::u16string QuoteText(const std::u16string& text);
