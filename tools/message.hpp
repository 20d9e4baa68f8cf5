// The session protocol's messages as the tools see them: one JSON object per
// frame with "func", optional "sessionid", "cmd", "status", "err" and a "data"
// object of texts. Texts stay narrow UTF-8 byte strings throughout; the JSON
// layer widens each byte to one code unit and the tools narrow them back.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace tools {

using TextMap = std::map<std::string, std::string>;

struct Message {
    std::string func;
    std::optional<std::string> sessionid;
    std::optional<std::string> cmd;
    std::optional<int> status;  // replies and notices carry it; requests do not
    std::optional<std::string> err;
    std::optional<TextMap> data;
};

// The wire text: members in key order, no blanks (as the program writes).
std::string ToWire(const Message& message);

// The wire text of a message with these members; "sessionid" is left out
// when `session` is empty (connection_start and connection_stop).
std::string Compose(const std::string& func, const std::string& session, std::optional<std::string> cmd = {},
                    std::optional<TextMap> data = {}, std::optional<int> status = {});

// Reads one message. Empty when the text is not one JSON object with a string
// "func". Members of "data" that are numbers become their decimal text
// (truncated to an integer); other non-strings become empty text.
std::optional<Message> FromWire(const std::string& text);

// A data member, or empty text when it (or the whole data) is missing.
std::string DataOf(const Message& message, const std::string& key);

}  // namespace tools
