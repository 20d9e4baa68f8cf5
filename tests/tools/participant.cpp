/*
 * Drives one session-server participant over a TlsClient: request composes and sends a message,
 * next receives one within 30 seconds and parses it, and reply, refusal, open and sync build on
 * next by skipping or collecting messages. On a timeout or unparsable text next both marks the
 * test failed and throws, so the caller never continues with a message that is not there. Assemble
 * rebuilds a byte stream from decoded broadcast chunks by their positions.
 */
#include "tests/tools/participant.hpp"

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/certs.hpp"
#include "tools/stream_chunks.hpp"
#include "worker/stream_text.hpp"

namespace toolstest {

namespace {

constexpr std::chrono::seconds patience(30);

}  // namespace

tools::SessionServerConfig ServerConfig()
{
    tools::SessionServerConfig config;
    config.certFile = testsupport::Certificates().server.cert;
    config.keyFile = testsupport::Certificates().server.key;
    // Port 0 lets the system choose a free port.
    config.port = 0;
    return config;
}

Participant::Participant(unsigned short port) : tls("localhost", std::to_string(port), testsupport::Certificates().trustedCa)
{
    // The answer is awaited here, so later calls see only messages after it; a nonzero status is
    // recorded as a failure, but the object is still made.
    request("connection_start", "");
    const auto started = reply("connection_start");
    EXPECT_EQ(started.status, 0);
}

void Participant::request(const std::string& func, const std::string& session, std::optional<std::string> cmd,
                          std::optional<tools::TextMap> data)
{
    tls.send(tools::Compose(func, session, std::move(cmd), std::move(data)));
}

tools::Message Participant::next()
{
    const auto text = tls.receive(patience);
    if (!text) {
        ADD_FAILURE() << "no message from the server in time";
        throw std::runtime_error("no message");
    }
    const auto message = tools::FromWire(*text);
    if (!message) {
        ADD_FAILURE() << "not a message: " << *text;
        throw std::runtime_error("bad message");
    }
    return *message;
}

tools::Message Participant::nextWhere(const std::function<bool(const tools::Message&)>& match)
{
    // Bounded by the messages a test causes; each next() is bounded in time.
    for (int count = 0; count < 100000; ++count) {
        auto message = next();
        if (match(message))
            return message;
    }
    ADD_FAILURE() << "no matching message";
    throw std::runtime_error("no matching message");
}

tools::Message Participant::reply(const std::string& func)
{
    // Requiring a status skips messages with the same func that carry none.
    return nextWhere([&](const tools::Message& m) { return m.func == func && m.status.has_value(); });
}

tools::Message Participant::refusal(const std::string& cmd)
{
    return nextWhere([&](const tools::Message& m) { return IsCmd(m, cmd) && m.err.has_value(); });
}

std::vector<tools::Message> Participant::sync()
{
    // A new marker per call, "~sync1", "~sync2" and so on, so only the answer to this request ends
    // the loop.
    const std::string marker = "~sync" + std::to_string(++syncs_);
    request("session_check", marker);
    std::vector<tools::Message> before;
    for (int count = 0; count < 100000; ++count) {
        auto message = next();
        if (message.func == "session_check" && message.sessionid == marker)
            return before;
        before.push_back(std::move(message));
    }
    // Unlike nextWhere, hitting the count returns what was gathered instead of throwing.
    ADD_FAILURE() << "no answer to the marker";
    return before;
}

tools::Message Participant::open(const std::string& session, const std::string& password,
                                 const std::string& user, bool viewer)
{
    tools::TextMap data{{"password", password}, {"sessionflags", "24"}, {"username", user}};
    if (viewer)
        data["role"] = "viewer";
    request("session_open", session, std::nullopt, data);
    auto answer = reply("session_open");
    // id changes only on status 0; a refused open leaves any earlier id as it was.
    if (answer.status == 0)
        id = tools::DataOf(answer, "licenseid");
    return answer;
}

void Participant::broadcast(const std::string& session, std::uint64_t pos, const std::string& bytes)
{
    request("session_cmd", session, std::string("broadcast"),
            tools::TextMap{{"stream", tools::EncodeStream(bytes)}, {"streampos", std::to_string(pos)}});
}

bool IsCmd(const tools::Message& message, const std::string& cmd)
{
    return message.func == "session_cmd" && message.cmd == cmd;
}

std::string Assemble(const std::vector<tools::Message>& messages, const std::string& cmd)
{
    std::string stream;
    for (const auto& message : messages) {
        if (!IsCmd(message, cmd))
            continue;
        const auto bytes = tools::DecodeStream(tools::DataOf(message, "stream"));
        EXPECT_TRUE(bytes) << "bad Base64 in a relayed chunk";
        if (!bytes)
            continue;
        // Chunks "ab" at 0 then "X" at 1 give "aX"; a chunk "c" at 4 after two bytes resizes to 5,
        // leaving bytes 2 and 3 as NUL.
        const std::size_t pos = std::stoul(tools::DataOf(message, "streampos"));
        if (stream.size() < pos + bytes->size())
            stream.resize(pos + bytes->size());
        stream.replace(pos, bytes->size(), *bytes);
    }
    return stream;
}

}  // namespace toolstest
