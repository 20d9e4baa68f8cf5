#include "worker/socket_thread.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/log_capture.hpp"
#include "tests/worker/queues_test.hpp"

namespace {

using ReplyParsingTest = QueuesTest;

// The texts in these cases are ASCII, so a code unit per byte is exact.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

struct Case {
    std::string reply;                // the text on "back2main"
    std::vector<std::string> calls;  // the callbacks it gives, written out
};

// Every text becomes the callback of its func, with the status, the name and
// the data map taken as the window expects them; dropped and ignored texts
// give none. All are drained at once, so the calls also show arrival order.
TEST_F(ReplyParsingTest, EachReplyGivesItsCallbackInArrivalOrder)
{
    const std::vector<Case> cases = {
        {R"({"func":"connection_start","status":0})", {"status 1 CONNECTED"}},
        {"{\"func\":\"connection_start\", \"status\":1}\n", {"status 1 CONNECTION_FAILED"}},
        {R"({"func":"connection_start","status":2})", {"status 1 CONNECTION_FAILED"}},
        // A status that is not a number is not success.
        {R"({"func":"connection_start","status":"0"})", {"status 1 CONNECTION_FAILED"}},
        {R"({"func":"connection_start","status":null})", {"status 1 CONNECTION_FAILED"}},
        {R"({"func":"session_check","status":0,"sessionid":"S"})", {"reply ok S session_check {}"}},
        // session_check never carries err into data.
        {R"({"func":"session_check","status":1,"sessionid":"S","err":"taken"})",
         {"reply failed S session_check {}"}},
        // A failed session_open puts err into data, over an "err" in data.
        {R"({"func":"session_open","status":1,"sessionid":"S","err":"bad password","data":{"err":"old","x":"y"}})",
         {"reply failed S session_open {err=bad password,x=y}"}},
        {R"({"func":"session_open","status":0,"sessionid":"S","err":"ignored"})", {"reply ok S session_open {}"}},
        // Commands reach the window by their command word.
        {R"({"func":"session_cmd","status":0,"sessionid":"S","cmd":"broadcast","data":{"stream":"QUJD\r\nRA==","streampos":0}})",
         {"reply ok S broadcast {stream=QUJD\r\nRA==,streampos=0}"}},
        {R"({"func":"session_cmd","status":4,"sessionid":"S","cmd":"revoke","err":"no such user"})",
         {"reply failed S revoke {err=no such user}"}},
        // Numbers truncate toward zero to 32 bits (beyond that range: its
        // nearest end); other non-strings are empty.
        {R"({"func":"session_cmd","status":0,"sessionid":"S","cmd":"users","data":{"a":2.9,"b":-2.9,"c":{"n":"1"},"d":[1],"e":true,"f":null,"g":1e12,"h":-1e12,"i":"t"}})",
         {"reply ok S users {a=2,b=-2,c=,d=,e=,f=,g=2147483647,h=-2147483648,i=t}"}},
        {R"({"func":"session_cmd","status":0,"sessionid":"S","cmd":"send","data":"not an object"})",
         {"reply ok S send {}"}},
        {R"({"func":"session_disconnect","status":0,"sessionid":"S"})", {"reply ok S  {}"}},
        {R"({"func":"session_disconnect","status":1,"sessionid":"S","cmd":"session_disconnect","err":"ended"})",
         {"reply failed S session_disconnect {err=ended}"}},
        // Dropped or ignored.
        {R"({"func":"session_check","sessionid":"S"})", {}},
        {R"({"status":0,"sessionid":"S"})", {}},
        {R"({"Func":"connection_start","status":0})", {}},
        {R"([{"func":"connection_start","status":0}])", {}},
        {R"({"func":"connection_keepalive","status":0})", {}},
        {R"({"func":"connection_stop","status":0})", {}},
        {R"({"func":"session_unknown","status":0})", {}},
        {R"({"func":"connection_start","status":0)", {}},
        {R"({"func":"connection_start","status":0})", {"status 1 CONNECTED"}},
    };

    auto worker = Started();
    std::vector<std::string> calls;
    worker->onConnectionStatus = [&](int code, const std::u16string& text, const ArgMap* map) {
        calls.push_back("status " + std::to_string(code) + " " + Narrow(text) + (map ? " map" : ""));
    };
    worker->onSessionReply = [&](bool ok, const std::u16string& sessionid, const std::u16string& name,
                                 const ArgMap* data) {
        std::string entries;
        for (const auto& [key, value] : *data)
            entries += (entries.empty() ? "" : ",") + Narrow(key) + "=" + Narrow(value);
        calls.push_back(std::string("reply ") + (ok ? "ok " : "failed ") + Narrow(sessionid) + " " +
                        Narrow(name) + " {" + entries + "}");
    };

    std::vector<std::string> expected;
    for (const Case& c : cases) {
        worker->PostToWindow(c.reply);
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    }
    testsupport::LogCapture log;
    worker->DrainReplies();
    EXPECT_EQ(expected, calls);
    EXPECT_EQ(1, log.count("Failed to parse response from server in parseReply"));
    EXPECT_EQ(0u, Waiting(SocketThread::back2mainName));
}

// Without callbacks installed, replies are still taken off the queue.
TEST_F(ReplyParsingTest, RepliesAreTakenWithoutCallbacks)
{
    auto worker = Started();
    worker->PostToWindow(R"({"func":"connection_start","status":0})");
    worker->PostToWindow(R"({"func":"session_check","status":0,"sessionid":"S"})");
    worker->DrainReplies();
    EXPECT_EQ(0u, Waiting(SocketThread::back2mainName));
}

}  // namespace
