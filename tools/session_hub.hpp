// The session server's rules, apart from any socket: it takes each message a
// connection sent and says what goes to which connection. tools/README.md
// states the rules for users of the server.
//
// Principles of operation. Connections are numbered by the caller. A
// connection joins a session with session_open and is then a participant with
// an identifier of its own ("p" and a number, never reused in one run); the
// opener of a new session is its owner, later openers with the password are
// alternate providers, or viewers when their session_open says
// "role":"viewer". The session keeps its stream as the providers broadcast
// it. Not thread-safe: the server calls it from its one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/message.hpp"
#include "tools/refusal.hpp"

namespace tools {

using ConnectionId = std::uint64_t;

// Makes the next message texts of a long reply on demand; none when it is done.
using Producer = std::function<std::vector<std::string>()>;

// A stream chunk a participant sent, or its request for the stream, as an
// observer of the hub sees it.
struct Arrival {
    std::string cmd;           // "broadcast", "send" (a chunk for one member) or "getcache"
    std::uint64_t pos = 0;     // the chunk's streampos, or the cachepos asked for
    std::size_t length = 0;    // the chunk's decoded bytes; 0 for getcache
};

class SessionHub {
public:
    // The longest session name accepted, and the longest stream kept.
    static constexpr std::size_t maxSessionName = 1024;
    static constexpr std::size_t maxStream = 256u * 1024 * 1024;
    // User names are cut to this, so that the user list stays one frame.
    static constexpr std::size_t maxUserName = 256;

    // `send` delivers one message text to one connection; `sendLater` queues
    // a producer of texts for it, behind what was sent before.
    SessionHub(std::function<void(ConnectionId, const std::string&)> send,
               std::function<void(ConnectionId, Producer)> sendLater);

    // Handles one frame from `from`. Returns false when the connection asked
    // to end (connection_stop): the caller closes it; it has already left
    // its sessions.
    bool handle(ConnectionId from, const std::string& payload);

    // The connection is gone: it leaves every session it was in.
    void leaveAll(ConnectionId connection);

    // Called for every well-formed chunk and getcache request, as it is handled.
    void observeArrivals(std::function<void(const Arrival&)> observer) { observer_ = std::move(observer); }

private:
    enum class Role { owner, provider, viewer };

    struct Participant {
        std::string id;
        ConnectionId connection = 0;
        std::string userName;
        Role role = Role::provider;
    };

    struct Session {
        std::string streamId;             // tells one opening of a name from the next
        std::string password;
        std::vector<Participant> members;  // the owner first
        std::string stream;
    };

    void check(ConnectionId from, const Message& request);
    void open(ConnectionId from, const Message& request);
    void command(ConnectionId from, const Message& request);
    void broadcast(Session& session, const std::string& name, const Participant& sender, const Message& request);
    void forward(Session& session, const std::string& name, const Participant& sender, const Message& request);
    void revoke(Session& session, const std::string& name, const Participant& sender, const Message& request);
    // Removes the participant; the owner leaving ends the session.
    void leave(const std::string& name, ConnectionId connection);

    void reply(ConnectionId to, const Message& request, int status, const std::string& err,
               const TextMap* data = nullptr);
    void sendUsers(const std::string& name, const Session& session);
    void sendNotice(ConnectionId to, const std::string& name);
    Participant* member(Session& session, ConnectionId connection);
    // The kept stream from position 0, made as the joiner takes it.
    Producer replay(const std::string& name, const Session& session, ConnectionId to);

    std::function<void(ConnectionId, const std::string&)> send_;
    std::function<void(ConnectionId, Producer)> sendLater_;
    std::function<void(const Arrival&)> observer_;  // may be empty
    std::map<std::string, Session> sessions_;
    std::uint64_t nextParticipant_ = 1;
    std::string runPrefix_;  // random per run, before each stream number
    std::uint64_t nextStream_ = 1;
};

}  // namespace tools
