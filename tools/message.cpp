/*
 * Converts between Message and JSON text through the JSON layer's tree: strings are widened byte
 * by byte into UTF-16 code units on the way in and narrowed back on the way out, with only runs
 * above 0xFF re-encoded as UTF-8. ToWire builds the object member by member, Compose fills a
 * Message and hands it to ToWire, and FromWire keeps only members of the expected kinds.
 */
#include "tools/message.hpp"

#include <cmath>

#include "json/json_text.hpp"
#include "worker/protocol.hpp"

namespace tools {

namespace {

// Each byte becomes one code unit of the same value, so UTF-8 text passes as its raw bytes; the
// unsigned char cast keeps 0xC3 as 0x00C3 rather than sign-extending it.
std::u16string Widen(const std::string& text)
{
    std::u16string wide;
    wide.reserve(text.size());
    for (const char c : text)
        wide += static_cast<unsigned char>(c);
    return wide;
}

// Code units up to 0xFF are the bytes the parser widened. Runs of wider ones
// came from \u escapes; they are written as UTF-8 so that no text is cut.
std::string Narrow(const std::u16string& wide)
{
    std::string text;
    text.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size();) {
        if (wide[i] < 0x100) {
            text += static_cast<char>(wide[i++]);
            continue;
        }
        const std::size_t start = i;
        // Taking the whole run keeps a surrogate pair together when it reaches the conversion.
        while (i < wide.size() && wide[i] >= 0x100)
            ++i;
        text += Utf8WithReplacement(wide.substr(start, i - start));
    }
    return text;
}

void SetText(JsonObject& object, const std::string& key, const std::string& text)
{
    object[Widen(key)] = std::make_unique<JsonValue>(Widen(text));
}

std::optional<std::string> TextMember(const JsonObject& object, const char16_t* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->second || found->second->kind != JsonKind::String)
        return std::nullopt;
    return Narrow(found->second->string);
}

std::string DataText(const JsonValue* value)
{
    if (!value)
        return {};
    if (value->kind == JsonKind::String)
        return Narrow(value->string);
    // The 1e18 bound keeps the cast within long long; 3.7 becomes "3", and NaN or infinity gives
    // empty text.
    if (value->kind == JsonKind::Number && std::isfinite(value->number) && std::fabs(value->number) < 1e18)
        return std::to_string(static_cast<long long>(value->number));
    return {};
}

}  // namespace

std::string ToWire(const Message& message)
{
    JsonObject object;
    SetText(object, "func", message.func);
    if (message.sessionid)
        SetText(object, "sessionid", *message.sessionid);
    if (message.cmd)
        SetText(object, "cmd", *message.cmd);
    if (message.status)
        object[u"status"] = std::make_unique<JsonValue>(static_cast<double>(*message.status));
    if (message.err)
        SetText(object, "err", *message.err);
    if (message.data) {
        JsonObject data;
        for (const auto& [key, value] : *message.data)
            SetText(data, key, value);
        object[u"data"] = std::make_unique<JsonValue>(std::move(data));
    }
    // ToText yields wide text, so it is narrowed again to bytes for the wire.
    return Narrow(ToText(JsonValue(std::move(object))));
}

std::string Compose(const std::string& func, const std::string& session, std::optional<std::string> cmd,
                    std::optional<TextMap> data, std::optional<int> status)
{
    Message message;
    message.func = func;
    if (!session.empty())
        message.sessionid = session;
    message.cmd = std::move(cmd);
    message.status = status;
    message.data = std::move(data);
    return ToWire(message);
}

std::optional<Message> FromWire(const std::string& text)
{
    const auto value = ParseText(text.c_str());
    // A parse failure or any top-level value other than an object gives no message.
    if (!value || value->kind != JsonKind::Object)
        return std::nullopt;
    const JsonObject& object = value->object;
    Message message;
    const auto func = TextMember(object, u"func");
    if (!func)
        return std::nullopt;
    message.func = *func;
    // A member of the wrong kind reads as absent, the same as a missing one.
    message.sessionid = TextMember(object, u"sessionid");
    message.cmd = TextMember(object, u"cmd");
    message.err = TextMember(object, u"err");
    const auto status = object.find(u"status");
    // The 1e9 bound keeps the cast to int in range; a larger or non-numeric status leaves status
    // empty, and a fractional one is truncated.
    if (status != object.end() && status->second && status->second->kind == JsonKind::Number &&
        std::fabs(status->second->number) < 1e9)
        message.status = static_cast<int>(status->second->number);
    const auto data = object.find(u"data");
    if (data != object.end() && data->second && data->second->kind == JsonKind::Object) {
        TextMap members;
        for (const auto& [key, member] : data->second->object)
            members[Narrow(key)] = DataText(member.get());
        message.data = std::move(members);
    }
    return message;
}

std::string DataOf(const Message& message, const std::string& key)
{
    if (!message.data)
        return {};
    const auto found = message.data->find(key);
    return found == message.data->end() ? std::string() : found->second;
}

}  // namespace tools
