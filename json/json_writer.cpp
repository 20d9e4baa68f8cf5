// ToText and QuoteText.
#include "json/json_text.hpp"

#include <cmath>
#include <locale>
#include <sstream>

namespace {

// Widens each byte by its unsigned value to one UTF-16 unit, which suits the ASCII text that
// FormatNumber produces.
void AppendNarrow(std::u16string& out, const std::string& text)
{
    for (const char c : text)
        out += static_cast<unsigned char>(c);
}

// As the standard stream writes a double with default settings (like printf's
// %g with precision 6), independent of any global locale.
std::string FormatNumber(double value)
{
    std::ostringstream stream;
    // The classic locale keeps the decimal point a '.' and adds no digit grouping, whatever locale
    // the program has set.
    stream.imbue(std::locale::classic());
    // For example, 1234567.0 gives "1.23457e+06" and 0.1 gives "0.1".
    stream << value;
    return stream.str();
}

void AppendQuoted(std::u16string& out, const std::u16string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    out += u'"';
    for (const char16_t c : text) {
        switch (c) {
        case u'"':
        case u'\\':
        // Besides the quote and the backslash, a slash is escaped too, giving \/.
        case u'/': out += u'\\'; out += c; break;
        case u'\b': out += u"\\b"; break;
        case u'\f': out += u"\\f"; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\t': out += u"\\t"; break;
        default:
            if (c < 0x20) {
                out += u"\\u00";
                out += char16_t(hex[c >> 4]);
                out += char16_t(hex[c & 0xF]);
            } else {
                out += c;
            }
        }
    }
    out += u'"';
}

// Declared ahead because AppendText and AppendElement call each other for nested arrays and
// objects.
void AppendText(std::u16string& out, const JsonValue& value);

// An empty slot in a hand-built Array or Object is written as null.
void AppendElement(std::u16string& out, const JsonValue* value)
{
    if (value)
        AppendText(out, *value);
    else
        out += u"null";
}

void AppendText(std::u16string& out, const JsonValue& value)
{
    switch (value.kind) {
    case JsonKind::Null: out += u"null"; break;
    case JsonKind::String: AppendQuoted(out, value.string); break;
    case JsonKind::Bool: out += value.boolean ? u"true" : u"false"; break;
    case JsonKind::Number:
        // JSON has no NaN or infinity, so such numbers are written as null.
        if (std::isfinite(value.number))
            AppendNarrow(out, FormatNumber(value.number));
        else
            out += u"null";
        break;
    case JsonKind::Array: {
        out += u'[';
        bool first = true;
        for (const auto& element : value.array) {
            // A comma goes before every element but the first, so an empty array gives [].
            if (!first)
                out += u',';
            first = false;
            AppendElement(out, element.get());
        }
        out += u']';
        break;
    }
    case JsonKind::Object: {
        out += u'{';
        bool first = true;
        // Members come out in the container's iteration order, and each key is quoted like a
        // string value.
        for (const auto& [key, member] : value.object) {
            if (!first)
                out += u',';
            first = false;
            AppendQuoted(out, key);
            out += u':';
            AppendElement(out, member.get());
        }
        out += u'}';
        break;
    }
    }
}

}  // namespace

std::u16string ToText(const JsonValue& value)
{
    std::u16string out;
    AppendText(out, value);
    return out;
}

std::u16string QuoteText(const std::u16string& text)
{
    std::u16string out;
    // Room for the text and its two quotes; escapes may still grow the string.
    out.reserve(text.size() + 2);
    AppendQuoted(out, text);
    return out;
}
