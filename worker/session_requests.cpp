#include "worker/session_requests.hpp"

#include "platform/log.hpp"
#include "worker/stream_text.hpp"

// The chunk sizing of the input pump must agree with what a queue message holds.
static_assert(maxQueueText == TextQueue::maxText);

bool SendSessionMessage(const std::u16string* cmd, const ArgMap* data, SocketThread& worker,
                        const std::u16string& func, const std::u16string& session)
{
    ArgMap top;
    top[keys::sessionid] = session;
    if (cmd)
        top[keys::cmd] = *cmd;
    if (!worker.SendToWorker(BuildRequest(&top, func, data)))
        Log("Failed to send session message");
    return true;
}

bool SessionCheck(SocketThread& worker, const std::u16string& session)
{
    return SendSessionMessage(nullptr, nullptr, worker, funcs::sessionCheck, session);
}

bool SessionOpen(int flags, SocketThread& worker, const std::u16string& session,
                 const std::u16string& user, const std::u16string& password)
{
    Log("Opening session " + Utf8UpToBadSurrogate(session));
    ArgMap data;
    data[keys::sessionflags] = WidenAscii(std::to_string(flags));
    data[keys::username] = user;
    data[keys::password] = password;
    return SendSessionMessage(nullptr, &data, worker, funcs::sessionOpen, session);
}

bool SessionCmd(const ArgMap& data, SocketThread& worker, const std::u16string& session,
                const std::u16string& cmd)
{
    return SendSessionMessage(&cmd, &data, worker, funcs::sessionCmd, session);
}

bool SessionDisconnect(SocketThread& worker, const std::u16string& session)
{
    Log("Disconnecting session");
    return SendSessionMessage(nullptr, nullptr, worker, funcs::sessionDisconnect, session);
}
