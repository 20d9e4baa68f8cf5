// The session protocol's words and fixed texts, and the builder that turns a
// request into its wire text: one JSON object, members in key order, no blanks,
// UTF-8, no line break at the end.
#pragma once

#include <map>
#include <string>
#include <string_view>

// Request arguments: top-level text members, or the members of "data".
using ArgMap = std::map<std::u16string, std::u16string>;

// Builds {"func":func, ...top..., "data":{...data...}} as UTF-8. A null map is
// left out; an empty data map gives "data":{}. An entry of `top` named "func"
// replaces func. An unpaired surrogate ends the UTF-8 conversion there: the
// text converted before it is returned.
std::string BuildRequest(const ArgMap* top, const std::u16string& func, const ArgMap* data);

// The wire text of a session request,
//   {"cmd":cmd,"data":{...data...},"func":func,"sessionid":session},
// a null cmd or data left out; BuildRequest's rules otherwise.
std::string SessionRequestText(const std::u16string* cmd, const ArgMap* data, const std::u16string& func,
                               const std::u16string& session);

// UTF-8 of text; an unpaired surrogate ends the conversion there, and the text
// converted before it is returned.
std::string Utf8UpToBadSurrogate(const std::u16string& text);
// Appends the same to out; false when an unpaired surrogate cut it short.
bool AppendUtf8UpToBadSurrogate(std::string& out, const std::u16string& text);

// UTF-8 of text, each unpaired surrogate written as U+FFFD.
std::string Utf8WithReplacement(const std::u16string& text);

// ASCII text, such as std::to_string's digits, as UTF-16.
std::u16string WidenAscii(const std::string& ascii);

// Written by the worker straight to the connection after 10 quiet seconds.
inline constexpr std::string_view keepaliveText = "{\"func\":\"connection_keepalive\"}\n";
// Never sent: the worker queues it for the window when a connection attempt
// fails, so the window treats it as a failed connection_start reply.
inline constexpr std::string_view failureNoticeText = "{\"func\":\"connection_start\", \"status\":1}\n";

// Operation names, the "func" member.
namespace funcs {
inline constexpr char16_t connectionStart[] = u"connection_start";
inline constexpr char16_t connectionKeepalive[] = u"connection_keepalive";
inline constexpr char16_t connectionStop[] = u"connection_stop";
inline constexpr char16_t sessionCheck[] = u"session_check";
inline constexpr char16_t sessionOpen[] = u"session_open";
inline constexpr char16_t sessionCmd[] = u"session_cmd";
inline constexpr char16_t sessionDisconnect[] = u"session_disconnect";
}  // namespace funcs

// Member names, top level and inside "data".
namespace keys {
inline constexpr char16_t func[] = u"func";
inline constexpr char16_t status[] = u"status";
inline constexpr char16_t err[] = u"err";
inline constexpr char16_t sessionid[] = u"sessionid";
inline constexpr char16_t cmd[] = u"cmd";
inline constexpr char16_t data[] = u"data";
inline constexpr char16_t sessionflags[] = u"sessionflags";
inline constexpr char16_t username[] = u"username";
inline constexpr char16_t password[] = u"password";
inline constexpr char16_t stream[] = u"stream";
inline constexpr char16_t streampos[] = u"streampos";
inline constexpr char16_t msgtype[] = u"msgtype";
inline constexpr char16_t cachepos[] = u"cachepos";
inline constexpr char16_t licenseid[] = u"licenseid";
}  // namespace keys

// Command words of "session_cmd" and the two special values.
namespace cmds {
inline constexpr char16_t broadcast[] = u"broadcast";
inline constexpr char16_t send[] = u"send";
inline constexpr char16_t revoke[] = u"revoke";
inline constexpr char16_t users[] = u"users";
inline constexpr char16_t sessionDisconnect[] = u"session_disconnect";
// The msgtype of a "send" that asks for the stream.
inline constexpr char16_t getcache[] = u"getcache";
// The licenseid of the session's owner.
inline constexpr char16_t sessionOwner[] = u"SESSION_OWNER";
}  // namespace cmds

// Bits of the "sessionflags" integer of session_open.
namespace sessionFlags {
inline constexpr int always = 0x10;
inline constexpr int password = 0x08;  // the password is not empty
inline constexpr int isPublic = 0x04;  // the Public setting is on
}  // namespace sessionFlags
