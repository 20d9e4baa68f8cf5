// Between the window's texts (UTF-8 on Linux) and the protocol's wide texts.
//
// Requests take the window's text as UTF-16. Texts received from the server
// hold one code unit per byte the server sent, so showing them means turning
// each unit back into its byte; only a text with a unit above 0xFF (from a
// \u escape) is written as UTF-8 instead.
#pragma once

#include <cstdint>
#include <string>

// The window's UTF-8 text as UTF-16; an invalid byte becomes U+FFFD.
std::u16string WindowToWide(const std::string& text);

// A received text for display: byte for byte when every unit is below 0x100,
// otherwise UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string WideToWindow(const std::u16string& text);

// A number read like atoi (blanks, a sign, then digits; no digits give 0),
// saturating instead of overflowing.
std::int64_t ReadNumber(const std::u16string& text);
