/*
 * Converts text between the window's UTF-8 strings and the protocol's UTF-16 strings, and reads
 * whole numbers from wide text; each function stands alone, with no shared state.
 */
#include "app/text_forms.hpp"

#include "worker/protocol.hpp"

#include <utf8.h>

#include <iterator>
#include <limits>

std::u16string WindowToWide(const std::string& text)
{
    // Invalid bytes are replaced first because utf8to16 from utfcpp throws on an invalid sequence.
    std::string valid;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    std::u16string wide;
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(wide));
    return wide;
}

std::string WideToWindow(const std::u16string& text)
{
    for (char16_t c : text) {
        if (c >= 0x100)
            return Utf8WithReplacement(text);
    }
    // Every unit here is below 0x100, so each one narrows to exactly the byte it stands for.
    return std::string(text.begin(), text.end());
}

std::int64_t ReadNumber(const std::u16string& text)
{
    // A value above this stops growing, so value * 10 + 9 can never pass the int64 maximum; a long
    // digit run saturates near the maximum instead of wrapping.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10 - 1;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value > limit ? value : value * 10 + (text[i] - u'0');
    return negative ? -value : value;
}
