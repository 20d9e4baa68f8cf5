#include "worker/protocol.hpp"

#include <iterator>
#include <memory>

#include <utf8.h>

#include "json/json_text.hpp"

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
    if (top)
        AddStrings(members, *top);
    if (data) {
        JsonObject dataMembers;
        AddStrings(dataMembers, *data);
        members[keys::data] = std::make_unique<JsonValue>(std::move(dataMembers));
    }
    return Utf8UpToBadSurrogate(ToText(JsonValue(std::move(members))));
}

std::string Utf8UpToBadSurrogate(const std::u16string& text)
{
    std::string utf8;
    utf8.reserve(text.size());
    try {
        utf8::utf16to8(text.begin(), text.end(), std::back_inserter(utf8));
    } catch (const utf8::exception&) {
        // An unpaired surrogate: keep what was converted before it.
    }
    return utf8;
}

std::u16string WidenAscii(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}
