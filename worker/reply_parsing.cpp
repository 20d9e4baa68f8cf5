// parseReply: one text from "back2main" becomes at most one call of the
// window's callbacks. Runs on the window thread, inside DrainReplies.
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "json/json_text.hpp"
#include "platform/log.hpp"
#include "worker/socket_thread.hpp"

namespace {

const std::u16string connectedText = u"CONNECTED";
const std::u16string connectionFailedText = u"CONNECTION_FAILED";

// The string of a member, moved out of the parsed tree; a missing member or
// one that is not a String reads as empty text.
std::u16string TakeString(JsonObject& members, const char16_t* key)
{
    const auto member = members.find(key);
    return member == members.end() ? std::u16string() : std::move(member->second->string);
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

// One entry per member of a "data" object: Numbers as decimal text, Strings
// as they are (moved out of the tree), everything else empty.
ArgMap TakeData(JsonObject& members)
{
    ArgMap data;
    const auto member = members.find(keys::data);
    if (member == members.end() || member->second->kind != JsonKind::Object)
        return data;
    for (auto& [key, value] : member->second->object) {
        if (value->kind == JsonKind::Number)
            data[key] = WidenAscii(std::to_string(TruncatedInt32(value->number)));
        else
            data[key] = std::move(value->string);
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
    // Empty unless the value is an Object. The tree is dropped after this
    // call, so its strings are moved out rather than copied.
    JsonObject& members = value->object;
    const auto funcMember = members.find(keys::func);
    const auto status = members.find(keys::status);
    if (funcMember == members.end() || status == members.end())
        return;

    const std::u16string func = std::move(funcMember->second->string);
    // Success is a Number equal to 0; a status of any other kind is a failure.
    const bool ok = status->second->kind == JsonKind::Number && status->second->number == 0;
    const std::u16string err = TakeString(members, keys::err);
    const std::u16string sessionid = TakeString(members, keys::sessionid);
    const std::u16string cmd = TakeString(members, keys::cmd);
    ArgMap data = TakeData(members);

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
