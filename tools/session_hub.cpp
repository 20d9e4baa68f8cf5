/*
 * Applies the session rules to decoded messages: handle() parses each frame, dispatches on func,
 * and all answers leave through the send_ and sendLater_ callbacks. sessions_ maps a session name
 * to its password, members and kept stream. members holds the owner first, because the owner is
 * pushed first and leaves only by ending the session. A connection's membership is found by its
 * ConnectionId, and leave() and leaveAll() keep sessions_ consistent when a participant or its
 * connection goes. A joining alternate provider gets the kept stream through a Producer from
 * replay(), which rereads sessions_ each time it runs.
 */
#include "tools/session_hub.hpp"

#include <algorithm>
#include <random>
#include <string_view>

#include "tools/stream_chunks.hpp"

namespace tools {

namespace {

// A stream position: decimal digits only, and no more than a kept stream holds.
bool ReadPosition(const std::string& text, std::uint64_t& pos)
{
    // Twelve digits allow at most 999,999,999,999, so stoull cannot overflow and pos plus a chunk
    // size cannot wrap. The tighter maxStream bound is checked by the caller.
    if (text.empty() || text.size() > 12 || !std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return false;
    pos = std::stoull(text);
    return true;
}

// Stream identifiers differ between runs of the server, so a viewer that
// reconnects to a restarted server sees a new stream.
std::string RunPrefix()
{
    std::random_device random;
    // random_device yields unsigned int values, so two draws are combined to fill the 64-bit
    // value.
    const std::uint64_t value = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    return std::to_string(value) + "-";
}

}  // namespace

SessionHub::SessionHub(std::function<void(ConnectionId, const std::string&)> send,
                       std::function<void(ConnectionId, Producer)> sendLater)
    : send_(std::move(send)), sendLater_(std::move(sendLater)), runPrefix_(RunPrefix())
{
}

bool SessionHub::handle(ConnectionId from, const std::string& payload)
{
    const auto request = FromWire(payload);
    // A frame that does not parse gets no answer, and the connection stays open.
    if (!request)
        return true;
    const std::string& func = request->func;
    if (func == "connection_start") {
        reply(from, *request, 0, "");
    } else if (func == "connection_stop") {
        // The connection leaves its sessions here, before the caller closes it, so the others hear
        // of it at once.
        leaveAll(from);
        return false;
    } else if (func == "connection_keepalive") {
        // Nothing to answer: the program ignores replies to it.
    } else if (func == "session_check") {
        check(from, *request);
    } else if (func == "session_open") {
        open(from, *request);
    } else if (func == "session_cmd") {
        command(from, *request);
    } else if (func == "session_disconnect") {
        // A missing sessionid becomes the empty name, which open never creates, so leave does
        // nothing. No reply is sent either way.
        leave(request->sessionid.value_or(""), from);
    } else {
        reply(from, *request, refusal::general, "unknown request");
    }
    return true;
}

void SessionHub::leaveAll(ConnectionId connection)
{
    std::vector<std::string> names;
    // The names are collected first because leave() can erase a session from sessions_, which
    // would break an iteration over it.
    for (auto& [name, session] : sessions_)
        if (member(session, connection))
            names.push_back(name);
    for (const auto& name : names)
        leave(name, connection);
}

void SessionHub::check(ConnectionId from, const Message& request)
{
    const std::string name = request.sessionid.value_or("");
    // The check reserves nothing; a later session_open can still find the name taken.
    if (name.empty() || name.size() > maxSessionName)
        reply(from, request, refusal::general, "bad session name");
    else if (sessions_.count(name))
        reply(from, request, refusal::general, "session name in use");
    else
        reply(from, request, 0, "");
}

void SessionHub::open(ConnectionId from, const Message& request)
{
    const std::string name = request.sessionid.value_or("");
    if (name.empty() || name.size() > maxSessionName) {
        reply(from, request, refusal::general, "bad session name");
        return;
    }
    const bool viewer = DataOf(request, "role") == "viewer";
    const std::string password = DataOf(request, "password");
    auto found = sessions_.find(name);
    if (found != sessions_.end()) {
        // Opening a session one is already in changes nothing.
        if (Participant* already = member(found->second, from)) {
            const TextMap data{{"licenseid", already->id}, {"streamid", found->second.streamId}};
            reply(from, request, 0, "", &data);
            return;
        }
        // The password is checked only for joiners; a new session stores whatever password its
        // opener gave.
        if (found->second.password != password) {
            reply(from, request, refusal::wrongPassword, "wrong password");
            return;
        }
    } else if (viewer) {
        reply(from, request, refusal::noSession, "no open session of that name");
        return;
    } else {
        found = sessions_.emplace(name, Session{}).first;
        // For example, with run prefix "123-", the first new session gets stream id "123-1", and
        // reopening that name later gets "123-2".
        found->second.streamId = runPrefix_ + std::to_string(nextStream_++);
        found->second.password = password;
    }
    Session& session = found->second;
    Participant joined;
    joined.id = "p" + std::to_string(nextParticipant_++);
    joined.connection = from;
    joined.userName = DataOf(request, "username").substr(0, maxUserName);
    // members is empty only just after the emplace above, since an owner leaving erases the whole
    // session. So the first member becomes owner, and later joiners become viewers or providers.
    joined.role = session.members.empty() ? Role::owner : viewer ? Role::viewer : Role::provider;
    session.members.push_back(joined);

    const TextMap data{{"licenseid", joined.id}, {"streamid", session.streamId}};
    // The open reply is queued before the replay and the user list, so the joiner learns its
    // licenseid first.
    reply(from, request, 0, "", &data);
    // An alternate provider gets the stream so far, so that its own chunks
    // continue the session's positions instead of starting at 0.
    if (joined.role == Role::provider && !session.stream.empty())
        sendLater_(from, replay(name, session, from));
    sendUsers(name, session);
}

void SessionHub::command(ConnectionId from, const Message& request)
{
    const std::string name = request.sessionid.value_or("");
    const auto found = sessions_.find(name);
    Participant* sender = found == sessions_.end() ? nullptr : member(found->second, from);
    if (!sender) {
        reply(from, request, refusal::general, "not in this session");
        return;
    }
    const std::string cmd = request.cmd.value_or("");
    // A copy: revoke and the relays change the member list.
    const Participant self = *sender;
    if (cmd == "broadcast")
        broadcast(found->second, name, self, request);
    else if (cmd == "send")
        forward(found->second, name, self, request);
    else if (cmd == "revoke")
        revoke(found->second, name, self, request);
    else
        reply(from, request, refusal::general, "unknown command");
}

void SessionHub::broadcast(Session& session, const std::string& name, const Participant& sender,
                           const Message& request)
{
    if (sender.role == Role::viewer) {
        reply(sender.connection, request, refusal::notPermitted, "viewers do not broadcast");
        return;
    }
    std::uint64_t pos = 0;
    const auto bytes = DecodeStream(DataOf(request, "stream"));
    // The request must carry a stream field that decodes and a valid decimal streampos, or it is
    // refused.
    if (!request.data || !request.data->count("stream") || !bytes ||
        !ReadPosition(DataOf(request, "streampos"), pos)) {
        reply(sender.connection, request, refusal::general, "bad stream or streampos");
        return;
    }
    // For example, a chunk of 1,000 bytes at position 268,435,000 is refused, because it would end
    // past 268,435,456.
    if (pos + bytes->size() > maxStream) {
        reply(sender.connection, request, refusal::general, "stream too long");
        return;
    }
    if (observer_)
        observer_(Arrival{"broadcast", pos, bytes->size()});
    // Kept as the program keeps it: cut or padded to the chunk's position.
    session.stream.resize(pos);
    session.stream += *bytes;
    const auto texts = StreamMessages(name, "broadcast", {}, pos, *bytes);
    // Each other member gets the chunk, viewers included. The sender gets no reply when the
    // broadcast succeeds.
    for (const auto& other : session.members)
        if (other.connection != sender.connection)
            for (const auto& text : texts)
                send_(other.connection, text);
}

void SessionHub::forward(Session& session, const std::string& name, const Participant& sender,
                         const Message& request)
{
    std::string target = DataOf(request, "licenseid");
    // members.front() is the owner, so an empty or SESSION_OWNER target goes to the owner.
    if (target.empty() || target == "SESSION_OWNER")
        target = session.members.front().id;
    const auto to = std::find_if(session.members.begin(), session.members.end(),
                                 [&](const Participant& p) { return p.id == target; });
    // A participant cannot send to itself, even by naming its own id.
    if (to == session.members.end() || to->connection == sender.connection) {
        reply(sender.connection, request, refusal::general, "no such participant");
        return;
    }
    // The receiver learns who sent it: licenseid now names the sender.
    TextMap data = request.data.value_or(TextMap{});
    data["licenseid"] = sender.id;
    // A message without a stream is passed on unchanged apart from licenseid. Only a getcache with
    // a valid cachepos is reported to the observer.
    if (!data.count("stream")) {
        std::uint64_t cachePos = 0;
        if (observer_ && DataOf(request, "msgtype") == "getcache" &&
            ReadPosition(DataOf(request, "cachepos"), cachePos))
            observer_(Arrival{"getcache", cachePos, 0});
        send_(to->connection, Compose("session_cmd", name, "send", std::move(data), 0));
        return;
    }
    std::uint64_t pos = 0;
    const auto bytes = DecodeStream(data["stream"]);
    if (!bytes || !ReadPosition(data["streampos"], pos)) {
        reply(sender.connection, request, refusal::general, "bad stream or streampos");
        return;
    }
    if (observer_)
        observer_(Arrival{"send", pos, bytes->size()});
    // The chunk's bytes and position are passed to StreamMessages separately, so they are taken
    // out of the fields copied into each text.
    data.erase("stream");
    data.erase("streampos");
    for (const auto& text : StreamMessages(name, "send", data, pos, *bytes))
        send_(to->connection, text);
}

void SessionHub::revoke(Session& session, const std::string& name, const Participant& sender,
                        const Message& request)
{
    if (sender.role != Role::owner) {
        reply(sender.connection, request, refusal::notPermitted, "only the owner may revoke");
        return;
    }
    const std::string target = DataOf(request, "licenseid");
    const auto found = std::find_if(session.members.begin(), session.members.end(),
                                    [&](const Participant& p) { return p.id == target; });
    // The owner cannot be revoked, which keeps the owner at the front of members.
    if (found == session.members.end() || found->role == Role::owner) {
        reply(sender.connection, request, refusal::general, "no such participant");
        return;
    }
    const ConnectionId removed = found->connection;
    session.members.erase(found);
    // The removed connection gets the notice, and the remaining members get the new user list.
    sendNotice(removed, name);
    sendUsers(name, session);
}

void SessionHub::leave(const std::string& name, ConnectionId connection)
{
    const auto found = sessions_.find(name);
    if (found == sessions_.end())
        return;
    Session& session = found->second;
    const auto leaving = std::find_if(session.members.begin(), session.members.end(),
                                      [&](const Participant& p) { return p.connection == connection; });
    if (leaving == session.members.end())
        return;
    if (leaving->role == Role::owner) {
        // The others are copied before the erase destroys the session. The leaving owner is the
        // front member, so begin() + 1 skips it.
        const std::vector<Participant> others(session.members.begin() + 1, session.members.end());
        // Erasing the session also drops its kept stream. Pending replays then stop, because their
        // lookup fails or finds a different streamId.
        sessions_.erase(found);
        for (const auto& other : others)
            sendNotice(other.connection, name);
        return;
    }
    session.members.erase(leaving);
    sendUsers(name, session);
}

void SessionHub::reply(ConnectionId to, const Message& request, int status, const std::string& err,
                       const TextMap* data)
{
    Message message;
    message.func = request.func;
    message.sessionid = request.sessionid;
    message.cmd = request.cmd;
    message.status = status;
    // func, sessionid and cmd are echoed back, and err is added only for refusals.
    if (status != 0)
        message.err = err;
    if (data)
        message.data = *data;
    send_(to, ToWire(message));
}

void SessionHub::sendUsers(const std::string& name, const Session& session)
{
    TextMap users;
    for (const auto& p : session.members) {
        // For example, a viewer p3 named "ann" is listed as "ann (viewer)", and an unnamed owner
        // p1 as "p1 (host)".
        const std::string shown = p.userName.empty() ? p.id : p.userName;
        users[p.id] = shown + (p.role == Role::owner ? " (host)" : p.role == Role::viewer ? " (viewer)" : "");
    }
    const std::string text = Compose("session_cmd", name, "users", std::move(users), 0);
    for (const auto& p : session.members)
        send_(p.connection, text);
}

void SessionHub::sendNotice(ConnectionId to, const std::string& name)
{
    // The notice carries no data: it tells the connection that it is no longer in the session.
    send_(to, Compose("session_disconnect", name, "session_disconnect", std::nullopt, 0));
}

// The replay reads the stream as it stands when each piece is made, not as
// it stood at the join: the broadcasts relayed meanwhile wait behind it, and
// the joiner applies them after it, so it ends with the session's stream.
// A replay whose joiner has left, or whose session has ended, stops.
Producer SessionHub::replay(const std::string& name, const Session& session, ConnectionId to)
{
    constexpr std::size_t piece = 64 * 1024;
    // Each call carries its own pos. The lambda captures this, so the hub must outlive every
    // queued replay.
    return [this, name, streamId = session.streamId, to, pos = std::uint64_t{0}]() mutable {
        const auto found = sessions_.find(name);
        // The replay stops when the session is gone, when the name has been reopened (the streamId
        // differs), when the joiner has left, or when it has reached the end of the kept stream.
        if (found == sessions_.end() || found->second.streamId != streamId || !member(found->second, to) ||
            pos >= found->second.stream.size())
            return std::vector<std::string>();
        // For example, a 150,000-byte stream is sent as pieces of 65,536 bytes at 0 and 65,536 and
        // 18,928 bytes at 131,072. The call after that returns nothing.
        const std::string_view bytes = std::string_view(found->second.stream).substr(pos, piece);
        auto texts = StreamMessages(name, "broadcast", {}, pos, bytes);
        pos += bytes.size();
        return texts;
    };
}

// The search returns the first participant with that connection, and open() makes sure there is at
// most one.
SessionHub::Participant* SessionHub::member(Session& session, ConnectionId connection)
{
    for (auto& p : session.members)
        if (p.connection == connection)
            return &p;
    return nullptr;
}

}  // namespace tools
