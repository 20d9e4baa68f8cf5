/*
 * Sends the window's session requests to the worker. Each function builds its text, through
 * SessionRequestText for most of them, and passes it to QueueRequest, which hands it to
 * SendToWorker and logs a failure. The Queue functions pass on whether the text was queued.
 * SessionCheck, SessionOpen and SessionDisconnect go through SendSessionMessage, and SessionCmd
 * goes through QueueSessionCmd. These return true whatever happened to the text.
 */
#include "worker/session_requests.hpp"

#include "platform/log.hpp"
#include "worker/stream_text.hpp"

// The chunk sizing of the input pump must agree with what a queue message holds.
static_assert(maxQueueText == TextQueue::maxText);

bool QueueSessionMessage(const std::u16string* cmd, const ArgMap* data, SocketThread& worker,
                         const std::u16string& func, const std::u16string& session)
{
    return QueueRequest(SessionRequestText(cmd, data, func, session), worker);
}

bool QueueRequest(std::string text, SocketThread& worker, TextQueue::Lane lane)
{
    // The text is moved in, so the caller's copy cannot be reused after this call.
    if (worker.SendToWorker(std::move(text), lane))
        return true;
    Log("Failed to send session message");
    return false;
}

bool SendSessionMessage(const std::u16string* cmd, const ArgMap* data, SocketThread& worker,
                        const std::u16string& func, const std::u16string& session)
{
    // A failure is only logged by QueueRequest; the caller always sees true.
    QueueSessionMessage(cmd, data, worker, func, session);
    return true;
}

bool SessionCheck(SocketThread& worker, const std::u16string& session)
{
    // With null cmd and data the text holds only "func" and "sessionid".
    return SendSessionMessage(nullptr, nullptr, worker, funcs::sessionCheck, session);
}

bool SessionOpen(int flags, SocketThread& worker, const std::u16string& session,
                 const std::u16string& user, const std::u16string& password)
{
    Log("Opening session " + Utf8UpToBadSurrogate(session));
    ArgMap data;
    // Sent as decimal text, e.g. always|password = 0x18 gives "24".
    data[keys::sessionflags] = WidenAscii(std::to_string(flags));
    data[keys::username] = user;
    data[keys::password] = password;
    return SendSessionMessage(nullptr, &data, worker, funcs::sessionOpen, session);
}

bool QueueSessionCmd(const ArgMap& data, SocketThread& worker, const std::u16string& session,
                     const std::u16string& cmd)
{
    // cmd goes to the top-level "cmd" member and the arguments go under "data".
    return QueueSessionMessage(&cmd, &data, worker, funcs::sessionCmd, session);
}

bool SessionCmd(const ArgMap& data, SocketThread& worker, const std::u16string& session,
                const std::u16string& cmd)
{
    QueueSessionCmd(data, worker, session, cmd);
    return true;
}

bool SessionDisconnect(SocketThread& worker, const std::u16string& session)
{
    Log("Disconnecting session");
    return SendSessionMessage(nullptr, nullptr, worker, funcs::sessionDisconnect, session);
}
