// The session requests the window sends: each is built as its wire text
// (SessionRequestText, or a StreamRequest for a chunk of the stream) and
// queued for the worker with SendToWorker, all through QueueRequest. A request
// that could not be queued (not connected, queue full, too large) is dropped
// after the log line "Failed to send session message". The Queue functions
// report whether the text was queued, for the input pump and the replays,
// which stop and try again on a later tick; the others return true: nothing
// retries them, and the window learns of a lost connection from the
// connection-status callback.
#pragma once

#include <string>

#include "worker/protocol.hpp"
#include "worker/socket_thread.hpp"

// Queues {"cmd":cmd,"data":{...},"func":func,"sessionid":session}; a null cmd or
// data is left out (an empty data map still gives "data":{}).
bool QueueSessionMessage(const std::u16string* cmd, const ArgMap* data, SocketThread& worker,
                         const std::u16string& func, const std::u16string& session);
bool SendSessionMessage(const std::u16string* cmd, const ArgMap* data, SocketThread& worker,
                        const std::u16string& func, const std::u16string& session);

// Asks whether the session name is free.
bool SessionCheck(SocketThread& worker, const std::u16string& session);

// Opens (or joins) the session; flags are the sessionFlags bits, sent as
// decimal text.
bool SessionOpen(int flags, SocketThread& worker, const std::u16string& session,
                 const std::u16string& user, const std::u16string& password);

// Queues a request text already built (a StreamRequest's), with the same log
// line when it cannot be queued.
bool QueueRequest(std::string text, SocketThread& worker, TextQueue::Lane lane = TextQueue::Lane::ordinary);

// One session command with its arguments.
bool QueueSessionCmd(const ArgMap& data, SocketThread& worker, const std::u16string& session,
                     const std::u16string& cmd);
bool SessionCmd(const ArgMap& data, SocketThread& worker, const std::u16string& session,
                const std::u16string& cmd);

// Leaves the session.
bool SessionDisconnect(SocketThread& worker, const std::u16string& session);
