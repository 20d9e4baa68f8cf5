// A participant of the session server driven by a test: a real TLS client of
// the tools that says connection_start when made and keeps every message it
// receives, in order.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/certs.hpp"
#include "tools/message.hpp"
#include "tools/session_server.hpp"
#include "tools/tls_client.hpp"

namespace toolstest {

// A session server on any free port with the shared certificates.
tools::SessionServerConfig ServerConfig();

class Participant {
public:
    explicit Participant(unsigned short port);

    void request(const std::string& func, const std::string& session, std::optional<std::string> cmd = {},
                 std::optional<tools::TextMap> data = {});
    // The next message; fails the test (and throws) when none comes in time.
    tools::Message next();
    // The next message for which `match` holds; the ones before it are dropped.
    tools::Message nextWhere(const std::function<bool(const tools::Message&)>& match);
    // The reply to `func` (a message with that func and a status).
    tools::Message reply(const std::string& func);
    // The refusal of a session command: session_cmd replies are sent only
    // for refusals, which carry "err"; notices with the same word do not.
    tools::Message refusal(const std::string& cmd);
    // Every message the server had sent to this participant by the time it
    // handled a marker request sent now. Messages caused by another
    // participant's earlier request are among them once that participant has
    // synced too, since the server handles requests in order.
    std::vector<tools::Message> sync();
    // session_open; on success `id` becomes the participant's identifier.
    tools::Message open(const std::string& session, const std::string& password, const std::string& user,
                        bool viewer = false);
    // A broadcast of `bytes` at `pos`, as the program's input pump sends it.
    void broadcast(const std::string& session, std::uint64_t pos, const std::string& bytes);

    std::string id;
    tools::TlsClient tls;

private:
    int syncs_ = 0;
};

// Stream chunks, decoded, laid out by position into one string (a later
// chunk overwrites an earlier one).
std::string Assemble(const std::vector<tools::Message>& messages, const std::string& cmd);
bool IsCmd(const tools::Message& message, const std::string& cmd);

}  // namespace toolstest
