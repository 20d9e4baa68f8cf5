// ParseText and its steps. The parser walks a widened copy of the text that
// ends in a NUL code unit; every step stops at that terminator, so no step
// reads past the text.
#include "json/json_text.hpp"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

char16_t FoldCase(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

class Parser {
public:
    explicit Parser(const char16_t* text) : p_(text) {}

    // Advances over blanks; true when something other than the terminator follows.
    bool SkipSpace();
    std::unique_ptr<JsonValue> ParseValue();

private:
    bool ReadString(std::u16string& out);
    void ReadDigits(double& value);
    double ReadFraction();
    bool MatchWord(const char16_t* word);
    std::unique_ptr<JsonValue> ParseNumber();
    template <typename Items, typename ReadItem>
    std::unique_ptr<JsonValue> ParseList(char16_t close, ReadItem readItem);
    std::unique_ptr<JsonValue> ParseObject();
    std::unique_ptr<JsonValue> ParseArray();

    const char16_t* p_;  // current position in the widened text
    int depth_ = 0;      // Arrays and Objects open around the current position
};

bool Parser::SkipSpace()
{
    while (*p_ == u' ' || *p_ == u'\t' || *p_ == u'\r' || *p_ == u'\n')
        ++p_;
    return *p_ != 0;
}

std::unique_ptr<JsonValue> Parser::ParseValue()
{
    const char16_t c = *p_;
    if (c == u'"') {
        ++p_;
        std::u16string text;
        if (!ReadString(text))
            return nullptr;
        return std::make_unique<JsonValue>(std::move(text));
    }
    if (MatchWord(u"true"))
        return std::make_unique<JsonValue>(true);
    if (MatchWord(u"false"))
        return std::make_unique<JsonValue>(false);
    if (MatchWord(u"null"))
        return std::make_unique<JsonValue>();
    if (c == u'-' || IsDigit(c))
        return ParseNumber();
    if (c == u'{' || c == u'[') {
        if (depth_ == maxJsonDepth)
            return nullptr;
        ++depth_;
        auto value = c == u'{' ? ParseObject() : ParseArray();
        --depth_;
        return value;
    }
    return nullptr;
}

// Compares ignoring ASCII letter case and advances past the word on a match.
// Stops at the terminator, so a word cut short by the end of text never matches.
bool Parser::MatchWord(const char16_t* word)
{
    std::size_t n = 0;
    for (; word[n] != 0; ++n) {
        if (p_[n] == 0 || FoldCase(p_[n]) != word[n])
            return false;
    }
    p_ += n;
    return true;
}

bool Parser::ReadString(std::u16string& out)
{
    for (;;) {
        const char16_t c = *p_;
        if (c == 0)
            return false;
        if (c == u'"') {
            ++p_;
            return true;
        }
        if (c == u'\\') {
            const char16_t e = *++p_;
            switch (e) {
            case u'"':
            case u'/':
            case u'\\': out += e; break;
            case u'b': out += u'\b'; break;
            case u'f': out += u'\f'; break;
            case u'n': out += u'\n'; break;
            case u'r': out += u'\r'; break;
            case u't': out += u'\t'; break;
            case u'u': {
                unsigned unit = 0;
                // Stops at the first non-hex character, which the terminator is.
                for (int i = 1; i <= 4; ++i) {
                    const int digit = HexValue(p_[i]);
                    if (digit < 0)
                        return false;
                    unit = unit * 16 + unsigned(digit);
                }
                out += char16_t(unit);
                p_ += 4;
                break;
            }
            default: return false;
            }
            ++p_;
            continue;
        }
        if (c < 0x20 && c != u'\t')
            return false;
        out += c;
        ++p_;
    }
}

void Parser::ReadDigits(double& value)
{
    while (IsDigit(*p_)) {
        value = value * 10 + (*p_ - u'0');
        ++p_;
    }
}

double Parser::ReadFraction()
{
    double sum = 0;
    double factor = 0.1;
    while (IsDigit(*p_)) {
        sum += (*p_ - u'0') * factor;
        factor *= 0.1;
        ++p_;
    }
    return sum;
}

std::unique_ptr<JsonValue> Parser::ParseNumber()
{
    const bool negative = *p_ == u'-';
    if (negative)
        ++p_;
    double value = 0;
    if (*p_ == u'0')
        ++p_;  // a digit after a leading zero is left for the caller to judge
    else if (IsDigit(*p_))
        ReadDigits(value);
    else
        return nullptr;
    if (*p_ == u'.') {
        ++p_;
        if (!IsDigit(*p_))
            return nullptr;
        value += ReadFraction();
    }
    if (*p_ == u'e' || *p_ == u'E') {
        ++p_;
        bool negativeExponent = false;
        if (*p_ == u'+') {
            ++p_;
        } else if (*p_ == u'-') {
            negativeExponent = true;
            ++p_;
        }
        if (!IsDigit(*p_))
            return nullptr;
        double exponent = 0;
        ReadDigits(exponent);
        // One step of ten at a time. Once the value is 0 or infinite further
        // steps cannot change it, so stopping there keeps 1e999999999999 cheap.
        for (double step = 0; step < exponent && value != 0 && !std::isinf(value); ++step)
            value = negativeExponent ? value / 10 : value * 10;
    }
    if (negative)
        value *= -1;
    return std::make_unique<JsonValue>(value);
}

// The part Objects and Arrays share: items separated by commas up to `close`,
// none at all allowed, a comma before `close` not. readItem reads one item
// into the list and returns false on a syntax error.
template <typename Items, typename ReadItem>
std::unique_ptr<JsonValue> Parser::ParseList(char16_t close, ReadItem readItem)
{
    ++p_;
    Items items;
    while (*p_ != 0) {
        if (!SkipSpace())
            return nullptr;
        if (items.empty() && *p_ == close) {
            ++p_;
            return std::make_unique<JsonValue>(std::move(items));
        }
        if (!readItem(items) || !SkipSpace())
            return nullptr;
        if (*p_ == close) {
            ++p_;
            return std::make_unique<JsonValue>(std::move(items));
        }
        if (*p_ != u',')
            return nullptr;
        ++p_;
    }
    return nullptr;
}

std::unique_ptr<JsonValue> Parser::ParseObject()
{
    return ParseList<JsonObject>(u'}', [this](JsonObject& members) {
        if (*p_ != u'"')
            return false;
        ++p_;
        std::u16string key;
        if (!ReadString(key) || !SkipSpace() || *p_ != u':')
            return false;
        ++p_;
        if (!SkipSpace())
            return false;
        auto value = ParseValue();
        if (!value)
            return false;
        members[std::move(key)] = std::move(value);  // the last occurrence wins
        return true;
    });
}

std::unique_ptr<JsonValue> Parser::ParseArray()
{
    return ParseList<JsonArray>(u']', [this](JsonArray& elements) {
        auto element = ParseValue();
        if (!element)
            return false;
        elements.push_back(std::move(element));
        return true;
    });
}

}  // namespace

std::unique_ptr<JsonValue> ParseText(const char* text)
{
    const std::size_t length = std::strlen(text);
    std::u16string wide(length, u'\0');
    for (std::size_t i = 0; i < length; ++i)
        wide[i] = static_cast<unsigned char>(text[i]);

    Parser parser(wide.c_str());
    if (!parser.SkipSpace())
        return nullptr;
    auto value = parser.ParseValue();
    if (!value || parser.SkipSpace())
        return nullptr;
    return value;
}
