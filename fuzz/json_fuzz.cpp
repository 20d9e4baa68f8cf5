// Feeds arbitrary bytes to ParseText (the text ends at the first NUL, as for
// a received frame) and writes back whatever it accepts. Besides crashes,
// leaks and reads past the text, it checks that written text parses again and,
// for values without Numbers (whose six-digit form is not exact), that writing
// the re-parsed value gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "json/json_text.hpp"

namespace {

bool HasNumber(const JsonValue& value)
{
    if (value.kind == JsonKind::Number)
        return true;
    for (const auto& element : value.array) {
        if (HasNumber(*element))
            return true;
    }
    for (const auto& member : value.object) {
        if (HasNumber(*member.second))
            return true;
    }
    return false;
}

// The written text as bytes, when every code unit fits in one; parsing widens
// bytes one to one, so only such texts can be fed back.
bool ToBytes(const std::u16string& text, std::string& bytes)
{
    for (const char16_t unit : text) {
        if (unit == 0 || unit > 0xFF)
            return false;
        bytes += static_cast<char>(unit);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto value = ParseText(text.c_str());
    if (!value)
        return 0;
    const std::u16string written = ToText(*value);
    std::string bytes;
    if (!ToBytes(written, bytes))
        return 0;
    const auto again = ParseText(bytes.c_str());
    if (!again)
        std::abort();
    if (!HasNumber(*value) && ToText(*again) != written)
        std::abort();
    return 0;
}
