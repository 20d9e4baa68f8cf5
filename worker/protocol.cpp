/*
 * Turns request maps into wire text. BuildRequest collects "func", the top-level strings and an
 * optional nested "data" object into one JsonObject, serializes it with ToText and converts the
 * UTF-16 result to UTF-8. SessionRequestText only adds "sessionid" and an optional "cmd" to the
 * top map before calling it. Two conversions are offered: one stops at an unpaired surrogate, the
 * other writes U+FFFD in its place.
 */
#include "worker/protocol.hpp"

#include <iterator>
#include <memory>

#include <utf8.h>

#include "json/json_text.hpp"

// Fixes the lengths of the two fixed texts, trailing line break included.
static_assert(keepaliveText.size() == 32);
static_assert(failureNoticeText.size() == 40);

namespace {

void AddStrings(JsonObject& object, const ArgMap& entries)
{
    for (const auto& [key, text] : entries)
        object[key] = std::make_unique<JsonValue>(text);
}

}  // namespace

std::string BuildRequest(const ArgMap* top, const std::u16string& func, const ArgMap* data)
{
    JsonObject members;
    members[keys::func] = std::make_unique<JsonValue>(func);
    // Added after "func", so a "func" entry in top overwrites it: top {"func":"x"} with func "y"
    // gives "func":"x".
    if (top)
        AddStrings(members, *top);
    if (data) {
        JsonObject dataMembers;
        AddStrings(dataMembers, *data);
        // Assigned last, so it also replaces any top entry named "data".
        members[keys::data] = std::make_unique<JsonValue>(std::move(dataMembers));
    }
    return Utf8UpToBadSurrogate(ToText(JsonValue(std::move(members))));
}

std::string SessionRequestText(const std::u16string* cmd, const ArgMap* data, const std::u16string& func,
                               const std::u16string& session)
{
    ArgMap top;
    top[keys::sessionid] = session;
    if (cmd)
        top[keys::cmd] = *cmd;
    return BuildRequest(&top, func, data);
}

std::string Utf8UpToBadSurrogate(const std::u16string& text)
{
    std::string utf8;
    // Each UTF-16 unit yields at least one byte, so this is a lower bound.
    utf8.reserve(text.size());
    AppendUtf8UpToBadSurrogate(utf8, text);
    return utf8;
}

bool AppendUtf8UpToBadSurrogate(std::string& out, const std::u16string& text)
{
    try {
        // Bytes go out through back_inserter as they are converted, so whatever precedes the
        // throwing surrogate stays in out.
        utf8::utf16to8(text.begin(), text.end(), std::back_inserter(out));
    } catch (const utf8::exception&) {
        // An unpaired surrogate: keep what was converted before it.
        return false;
    }
    return true;
}

std::string Utf8WithReplacement(const std::u16string& text)
{
    std::u16string paired = text;
    // A high unit followed by a low one is a valid pair and both are skipped; any other surrogate
    // unit becomes U+FFFD, e.g. {0xD800, 'A'} becomes {0xFFFD, 'A'}.
    for (std::size_t i = 0; i < paired.size(); ++i) {
        const bool high = paired[i] >= 0xD800 && paired[i] < 0xDC00;
        const bool lowNext = i + 1 < paired.size() && paired[i + 1] >= 0xDC00 && paired[i + 1] < 0xE000;
        if (high && lowNext)
            ++i;
        else if (paired[i] >= 0xD800 && paired[i] < 0xE000)
            paired[i] = 0xFFFD;
    }
    std::string utf8;
    utf8.reserve(paired.size());
    // No unpaired surrogate is left, so this conversion does not throw.
    utf8::utf16to8(paired.begin(), paired.end(), std::back_inserter(utf8));
    return utf8;
}

std::u16string WidenAscii(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}
