/*
 * Tests the session request builders by calling each on a started worker object and taking the
 * queued text back off main2back with TakeRequest. Each case captures the log as well, since
 * opening and disconnecting write a line before the request is queued. The second test drives the
 * three refusals: not connected, queue full, and text larger than maxText. It shows that the plain
 * builders still return true while QueueSessionCmd returns false.
 */
#include "worker/session_requests.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/log_capture.hpp"
#include "tests/worker/queues_test.hpp"

namespace {

using SessionRequestsTest = QueuesTest;

// send wraps one builder call so a single table can hold builders with different signatures; an
// empty logged means no log line is expected.
struct Case {
    const char* name;
    std::function<bool(SocketThread&)> send;
    std::string request;  // the exact text the worker takes off its queue
    std::string logged;   // the log line the builder writes first, if any
};

// Each builder queues exactly its request, byte for byte, with members in key
// order and names escaped and in UTF-8.
TEST_F(SessionRequestsTest, BuildersQueueTheirRequestText)
{
    // The map lists streampos first, yet every expected text puts stream first, so the written
    // order comes from the keys.
    const ArgMap chunk = {{u"streampos", u"0"}, {u"stream", u"AAEC"}};
    const ArgMap revoke = {{u"licenseid", u"p7"}};
    const std::u16string users = u"users";
    // SessionOpen writes its flags in decimal, so 0x10 becomes "16", and it keeps an empty
    // password as "".
    const std::vector<Case> cases = {
        {"check", [](SocketThread& w) { return SessionCheck(w, u"S"); },
         R"({"func":"session_check","sessionid":"S"})", ""},
        {"open", [](SocketThread& w) { return SessionOpen(28, w, u"S", u"U", u"pw"); },
         R"({"data":{"password":"pw","sessionflags":"28","username":"U"},"func":"session_open","sessionid":"S"})",
         "Opening session S"},
        {"open without password", [](SocketThread& w) { return SessionOpen(0x10, w, u"S", u"U", u""); },
         R"({"data":{"password":"","sessionflags":"16","username":"U"},"func":"session_open","sessionid":"S"})",
         "Opening session S"},
        {"broadcast", [&](SocketThread& w) { return SessionCmd(chunk, w, u"S", u"broadcast"); },
         R"({"cmd":"broadcast","data":{"stream":"AAEC","streampos":"0"},"func":"session_cmd","sessionid":"S"})", ""},
        {"queued broadcast", [&](SocketThread& w) { return QueueSessionCmd(chunk, w, u"S", u"broadcast"); },
         R"({"cmd":"broadcast","data":{"stream":"AAEC","streampos":"0"},"func":"session_cmd","sessionid":"S"})", ""},
        {"revoke", [&](SocketThread& w) { return SessionCmd(revoke, w, u"S", u"revoke"); },
         R"({"cmd":"revoke","data":{"licenseid":"p7"},"func":"session_cmd","sessionid":"S"})", ""},
        {"empty data", [](SocketThread& w) { return SessionCmd(ArgMap(), w, u"S", u"x"); },
         R"({"cmd":"x","data":{},"func":"session_cmd","sessionid":"S"})", ""},
        {"command without data", [&](SocketThread& w) {
             // Calling SendSessionMessage with a command but a null data pointer gives a
             // session_cmd with no data member. SessionCmd with an empty map, in the "empty data"
             // row, writes "data":{} instead.
             return SendSessionMessage(&users, nullptr, w, u"session_cmd", u"S");
         },
         R"({"cmd":"users","func":"session_cmd","sessionid":"S"})", ""},
        {"disconnect", [](SocketThread& w) { return SessionDisconnect(w, u"S"); },
         R"({"func":"session_disconnect","sessionid":"S"})", "Disconnecting session"},
        {"escaped name", [](SocketThread& w) { return SessionCheck(w, u"a/\"b\u00e9\u20ac"); },
         "{\"func\":\"session_check\",\"sessionid\":\"a\\/\\\"b\xc3\xa9\xe2\x82\xac\"}", ""},
        {"open with non-ASCII name", [](SocketThread& w) { return SessionOpen(28, w, u"\u00e9", u"U", u"p"); },
         "{\"data\":{\"password\":\"p\",\"sessionflags\":\"28\",\"username\":\"U\"},"
         "\"func\":\"session_open\",\"sessionid\":\"\xc3\xa9\"}",
         "Opening session \xc3\xa9"},
    };
    // Started marks the object connected and opens the worker side on this thread, so TakeRequest
    // reads the same queue the builders fill.
    auto worker = Started();
    for (const Case& c : cases) {
        // A fresh capture per case keeps one builder's log lines out of the next case's
        // expectation.
        testsupport::LogCapture log;
        EXPECT_TRUE(c.send(*worker)) << c.name;
        std::string text;
        ASSERT_TRUE(worker->TakeRequest(text)) << c.name;
        EXPECT_EQ(c.request, text) << c.name;
        // Confirms each builder queued exactly one text.
        EXPECT_FALSE(worker->RequestWaiting()) << c.name;
        std::vector<std::string> expectedLog;
        if (!c.logged.empty())
            expectedLog.push_back(c.logged);
        EXPECT_EQ(expectedLog, log.lines()) << c.name;
    }
}

// A request that cannot be queued is dropped with one log line, and the
// builder still returns true: not connected, queue full, or too large. The
// Queue form says it was not queued, so the input pump keeps those bytes.
TEST_F(SessionRequestsTest, UnqueuedRequestIsLoggedAndDropped)
{
    auto worker = Started();
    // While not connected, SendToWorker refuses without logging, so the only lines are the
    // builder's own: "Disconnecting session" and then one failure line per call.
    worker->connected = false;
    {
        testsupport::LogCapture log;
        EXPECT_TRUE(SessionDisconnect(*worker, u"S"));
        EXPECT_FALSE(QueueSessionCmd(ArgMap(), *worker, u"S", u"users"));
        EXPECT_EQ((std::vector<std::string>{"Disconnecting session", "Failed to send session message",
                                            "Failed to send session message"}),
                  log.lines());
        EXPECT_EQ(0u, worker->QueuedRequests());
    }

    worker->connected = true;
    // Filling main2back to capacity makes the next send fail with "send buffer full" from the
    // queue side, followed by the builder's failure line.
    for (std::size_t i = 0; i < TextQueue::capacity; ++i)
        ASSERT_TRUE(worker->SendToWorker("filler"));
    {
        testsupport::LogCapture log;
        EXPECT_TRUE(SessionCheck(*worker, u"S"));
        EXPECT_EQ((std::vector<std::string>{"send buffer full", "Failed to send session message"}),
                  log.lines());
        EXPECT_EQ(TextQueue::capacity, worker->QueuedRequests());
    }

    std::string text;
    // Empties the queue so that the next refusals come only from size.
    while (worker->TakeRequest(text)) {
    }
    {
        testsupport::LogCapture log;
        // The maxText 'A's alone fill a whole message, so with the JSON around them the request is
        // over maxText and is refused.
        const ArgMap huge = {{u"stream", std::u16string(TextQueue::maxText, u'A')}};
        EXPECT_TRUE(SessionCmd(huge, *worker, u"S", u"broadcast"));
        EXPECT_FALSE(QueueSessionCmd(huge, *worker, u"S", u"broadcast"));
        // One failure line per builder call, with nothing left queued by either call.
        EXPECT_EQ(2, log.count("Failed to send session message"));
        EXPECT_EQ(0u, worker->QueuedRequests());
    }
}

}  // namespace
