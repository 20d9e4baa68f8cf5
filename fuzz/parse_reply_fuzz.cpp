// Sends texts through the real "back2main" queue, as the worker's frame
// reader does (PostToWindow), and drains them on the window side
// (DrainReplies, parseReply), without a network. The input holds up to
// maxTexts texts separated by 0xFF bytes. For each text an independent
// reading of the reply rules, over the same parsed tree, says which callback
// must come with which arguments; the target checks the calls made, their
// order, one wake-up per text, and the parse-failure log line.
//
// A worker object binds the LAN announcement port and joins its multicast
// group, so this target runs only inside scripts/in-netns.sh.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "json/json_text.hpp"
#include "platform/log.hpp"
#include "worker/socket_thread.hpp"

namespace {

constexpr std::size_t maxTexts = 16;  // well under the queue's 128 waiting messages
constexpr char separator = '\xFF';
const std::string parseFailure = "Failed to parse response from server in parseReply";

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Call {
    bool session = false;  // onSessionReply, else onConnectionStatus
    int code = 0;
    bool ok = false;
    std::u16string sessionid;
    std::u16string name;   // status text or name
    bool hasMap = false;
    ArgMap data;

    bool operator==(const Call& other) const
    {
        return session == other.session && code == other.code && ok == other.ok &&
               sessionid == other.sessionid && name == other.name && hasMap == other.hasMap &&
               data == other.data;
    }
};

struct Observed {
    std::vector<Call> calls;
    int wakes = 0;
    int parseFailures = 0;
};

Observed observed;

std::u16string Decimal(long long value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// A member's string: a String's text, empty for any other kind or a missing member.
std::u16string StringOf(const JsonObject& members, const std::u16string& key)
{
    const auto member = members.find(key);
    if (member == members.end() || member->second->kind != JsonKind::String)
        return {};
    return member->second->string;
}

// Data entries: Numbers truncated toward zero, held to the signed 32-bit
// range, in decimal; Strings as they are; anything else empty.
ArgMap DataOf(const JsonObject& members)
{
    ArgMap data;
    const auto member = members.find(u"data");
    if (member == members.end() || member->second->kind != JsonKind::Object)
        return data;
    for (const auto& [key, value] : member->second->object) {
        if (value->kind == JsonKind::Number) {
            const double t = std::trunc(value->number);
            const double low = std::numeric_limits<std::int32_t>::min();
            const double high = std::numeric_limits<std::int32_t>::max();
            data[key] = Decimal(static_cast<long long>(t < low ? low : t > high ? high : t));
        } else if (value->kind == JsonKind::String) {
            data[key] = value->string;
        } else {
            data[key] = u"";
        }
    }
    return data;
}

// The callback one received text must give, if any.
void Expect(const std::string& text, std::vector<Call>& calls, int& parseFailures)
{
    const std::unique_ptr<JsonValue> value = ParseText(text.c_str());
    if (!value) {
        ++parseFailures;
        return;
    }
    if (value->kind != JsonKind::Object)
        return;
    const JsonObject& members = value->object;
    const auto status = members.find(u"status");
    if (members.find(u"func") == members.end() || status == members.end())
        return;
    const std::u16string func = StringOf(members, u"func");
    Call call;
    call.ok = status->second->kind == JsonKind::Number && status->second->number == 0;
    if (func == u"connection_start") {
        call.code = 1;
        call.name = call.ok ? u"CONNECTED" : u"CONNECTION_FAILED";
        calls.push_back(call);
        return;
    }
    const bool named = func == u"session_check" || func == u"session_open";
    if (!named && func != u"session_cmd" && func != u"session_disconnect")
        return;
    call.session = true;
    call.hasMap = true;
    call.sessionid = StringOf(members, u"sessionid");
    call.name = named ? func : StringOf(members, u"cmd");
    call.data = DataOf(members);
    if (func != u"session_check" && !call.ok)
        call.data[u"err"] = StringOf(members, u"err");
    calls.push_back(call);
}

SocketThread& Worker()
{
    // One worker object for the whole run, never destroyed: its queues are
    // made once, and nothing needs tearing down when the fuzzer exits.
    static SocketThread* worker = [] {
        auto* made = new SocketThread();
        made->Prepare("localhost:4020", "cacert.pem");
        made->OpenWorkerQueues();
        made->SetWindowWake([] { ++observed.wakes; });
        made->onConnectionStatus = [](int code, const std::u16string& text, const ArgMap* map) {
            Call call;
            call.code = code;
            call.ok = text == u"CONNECTED";
            call.name = text;
            call.hasMap = map != nullptr;
            observed.calls.push_back(call);
        };
        made->onSessionReply = [](bool ok, const std::u16string& sessionid,
                                  const std::u16string& name, const ArgMap* data) {
            Call call;
            call.session = true;
            call.ok = ok;
            call.sessionid = sessionid;
            call.name = name;
            call.hasMap = data != nullptr;
            if (data)
                call.data = *data;
            observed.calls.push_back(call);
        };
        platform::SetLogSink([](const std::string& line) {
            if (line == parseFailure)
                ++observed.parseFailures;
        });
        return made;
    }();
    return *worker;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!std::getenv("VELTROP_NETNS")) {
        std::fprintf(stderr, "parse_reply_fuzz joins a multicast group: run it inside "
                             "scripts/in-netns.sh (VELTROP_NETNS=1)\n");
        std::exit(77);  // ctest's "skipped"
    }
    Worker();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> texts;
    std::size_t from = 0;
    while (texts.size() + 1 < maxTexts) {
        const std::size_t end = input.find(separator, from);
        if (end == std::string::npos)
            break;
        texts.push_back(input.substr(from, end - from));
        from = end + 1;
    }
    texts.push_back(input.substr(from));

    SocketThread& worker = Worker();
    observed = Observed();
    std::vector<Call> expected;
    int expectedFailures = 0;
    int posted = 0;
    for (const std::string& text : texts) {
        try {
            worker.PostToWindow(text);
        } catch (const std::length_error&) {
            continue;  // too long for a queue message: refused, as by the frame reader
        }
        ++posted;
        // The queue carries the text up to its first NUL.
        Expect(text.substr(0, text.find('\0')), expected, expectedFailures);
    }
    Check(observed.wakes == posted);
    worker.DrainReplies();
    Check(observed.calls == expected);
    Check(observed.parseFailures == expectedFailures);
    return 0;
}
