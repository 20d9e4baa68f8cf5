// parseReply: one text from "back2main" becomes at most one call of the
// window's callbacks. Runs on the window thread, inside DrainReplies.
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "json/json_text.hpp"
#include "platform/log.hpp"
#include "worker/socket_thread.hpp"

namespace {

const std::u16string connectedText = u"CONNECTED";
const std::u16string connectionFailedText = u"CONNECTION_FAILED";

// The string of a member; a missing member or one that is not a String reads
// as empty text.
std::u16string StringOf(const JsonObject& members, const char16_t* key)
{
    const auto member = members.find(key);
    return member == members.end() ? std::u16string() : member->second->string;
}

// A number truncated toward zero to a signed 32-bit integer. Values beyond
// that range give its nearest end, so a huge stream position can never turn
// into a small or negative one; NaN gives 0.
std::int32_t TruncatedInt32(double number)
{
    if (std::isnan(number))
        return 0;
    if (number >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (number <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<std::int32_t>(number);  // the conversion truncates toward zero
}

std::u16string DecimalText(std::int32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// One entry per member of a "data" object: Numbers as decimal text, Strings
// as they are, everything else empty.
ArgMap DataOf(const JsonObject& members)
{
    ArgMap data;
    const auto member = members.find(keys::data);
    if (member == members.end() || member->second->kind != JsonKind::Object)
        return data;
    for (const auto& [key, value] : member->second->object) {
        if (value->kind == JsonKind::Number)
            data[key] = DecimalText(TruncatedInt32(value->number));
        else
            data[key] = value->string;
    }
    return data;
}

}  // namespace

void SocketThread::parseReply()
{
    const std::string text = ReceiveReply();
    const std::unique_ptr<JsonValue> value = ParseText(text.c_str());
    if (!value) {
        Log("Failed to parse response from server in parseReply");
        return;
    }
    // Empty unless the value is an Object.
    const JsonObject& members = value->object;
    const auto status = members.find(keys::status);
    if (members.find(keys::func) == members.end() || status == members.end())
        return;

    const std::u16string func = StringOf(members, keys::func);
    // Success is a Number equal to 0; a status of any other kind is a failure.
    const bool ok = status->second->kind == JsonKind::Number && status->second->number == 0;
    const std::u16string err = StringOf(members, keys::err);
    const std::u16string sessionid = StringOf(members, keys::sessionid);
    const std::u16string cmd = StringOf(members, keys::cmd);
    ArgMap data = DataOf(members);

    if (func == funcs::connectionStart) {
        if (onConnectionStatus)
            onConnectionStatus(1, ok ? connectedText : connectionFailedText, nullptr);
    } else if (func == funcs::sessionCheck) {
        if (onSessionReply)
            onSessionReply(ok, sessionid, func, &data);
    } else if (func == funcs::sessionOpen || func == funcs::sessionCmd ||
               func == funcs::sessionDisconnect) {
        if (!ok)
            data[keys::err] = err;
        // Commands and notices reach the window by their command word.
        const std::u16string& name = func == funcs::sessionOpen ? func : cmd;
        if (onSessionReply)
            onSessionReply(ok, sessionid, name, &data);
    }
}
